#pragma once
// What a web engine view asks of its owner (navigation delegate, UI delegate) and the
// held decisions it hands over. Every delegate call arrives on the main thread.
//
// A held decision is answered exactly once, on the main thread, at any later time;
// later answers are ignored. Dropping one unanswered releases it to the engine's
// default (WebKit lets the load proceed).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/web_types.h"

namespace zol::web {

template <typename Answer>
class HeldDecision {
 public:
  using Deliver = std::function<void(Answer)>;
  HeldDecision() = default;
  explicit HeldDecision(Deliver deliver) : deliver_(std::move(deliver)) {}
  HeldDecision(HeldDecision&&) noexcept = default;
  HeldDecision& operator=(HeldDecision&&) noexcept = default;
  HeldDecision(const HeldDecision&) = delete;
  HeldDecision& operator=(const HeldDecision&) = delete;

  void operator()(Answer answer) {
    if (!deliver_) return;
    auto deliver = std::move(deliver_);
    deliver_ = nullptr;
    deliver(std::move(answer));
  }
  bool answered() const { return !deliver_; }

 private:
  Deliver deliver_;
};

enum class NavigationActionPolicy { Cancel, Allow };
enum class NavigationResponsePolicy { Cancel, Allow };

using NavigationActionDecision = HeldDecision<NavigationActionPolicy>;
using NavigationResponseDecision = HeldDecision<NavigationResponsePolicy>;
using PermissionDecisionHandler = HeldDecision<PermissionDecision>;

struct ChallengeAnswer {
  AuthChallengeDisposition disposition = AuthChallengeDisposition::PerformDefaultHandling;
  std::optional<URLCredential> credential;
};
using ChallengeDecision = HeldDecision<ChallengeAnswer>;

// Page dialogs: alert completes with nothing, confirm with a truth value, prompt with
// the text or none (cancelled).
using AlertCompletion = HeldDecision<bool>;  // the value is ignored
using ConfirmCompletion = HeldDecision<bool>;
using PromptCompletion = HeldDecision<std::optional<std::string>>;

class NavigationDelegate {
 public:
  virtual ~NavigationDelegate() = default;
  virtual void decidePolicyForNavigationAction(const NavigationAction& action, NavigationActionDecision decision) = 0;
  virtual void decidePolicyForNavigationResponse(const NavigationResponse& response,
                                                 NavigationResponseDecision decision) = 0;
  // A failure before the new document committed.
  virtual void didFailProvisionalNavigation(const WebError& error) = 0;
  // A failure after content started arriving.
  virtual void didFailNavigation(const WebError& /*error*/) {}
  virtual void didCommitNavigation() {}
  virtual void didFinishNavigation() = 0;
  virtual void didReceiveAuthenticationChallenge(const AuthenticationChallenge& challenge,
                                                 ChallengeDecision decision) = 0;
  virtual void webContentProcessDidTerminate() = 0;
  // The page started a download (a link with the download attribute, a saving menu
  // entry). The engine never writes one: it has already cancelled it.
  virtual void downloadWasCancelled(const std::string& /*url*/) {}
};

class UIDelegate {
 public:
  virtual ~UIDelegate() = default;
  // A page asks for a new window. The engine never opens one itself.
  virtual void createWebViewForNavigationAction(const NavigationAction& action) = 0;
  // `originHost`: the host of the requesting frame's origin; none when the frame or
  // its host cannot be known (an opaque origin). The decision may be held (a prompt).
  virtual void requestMediaCapturePermission(const std::optional<std::string>& originHost, MediaCaptureType type,
                                             PermissionDecisionHandler decision) = 0;
  virtual void runJavaScriptAlertPanel(const std::string& message, AlertCompletion completion) = 0;
  virtual void runJavaScriptConfirmPanel(const std::string& message, ConfirmCompletion completion) = 0;
  virtual void runJavaScriptTextInputPanel(const std::string& prompt, const std::string& defaultText,
                                           PromptCompletion completion) = 0;
  // The page took the whole screen (a video's full-screen button, or any element's
  // requestFullscreen) and, later, gave it back; once per change, in that order.
  virtual void webViewDidEnterFullscreen() {}
  virtual void webViewDidExitFullscreen() {}
};

// Observation of the view's changing state (key-value observing in WebKit's terms).
class WebViewObserver {
 public:
  virtual ~WebViewObserver() = default;
  virtual void estimatedProgressDidChange(double progress) = 0;
  // The page's scroll position, size or viewport changed (by the page, the person or
  // the host); several changes in one rendering step come as one report.
  virtual void pageScrollDidChange(const PageScrollMetrics& /*metrics*/) {}
  // A text input of the page (a text field, text area, content-editable element) took
  // or lost the focus. `userIsInteracting`: it followed a person's tap or key, not
  // page script alone.
  virtual void editableElementDidFocus(bool /*userIsInteracting*/) {}
  virtual void editableElementDidBlur() {}
};

}  // namespace zol::web
