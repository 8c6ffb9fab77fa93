// WebContentView's answers to the web engine: navigation decisions, responses,
// failures, challenges, permissions, page dialogs, page messages and cookies.

#include <memory>

#include "platform/log.h"
#include "platform/uikit/ui_alert_controller.h"
#include "platform/uikit/ui_window.h"
#include "web/http_cookie_storage.h"
#include "web/media_capture_prompts.h"
#include "web/media_capture_rule.h"
#include "web/navigation_lock_table.h"
#include "web/page_scripts.h"
#include "web/url_text.h"
#include "web/web_content_view.h"

namespace zol::web {

namespace {
// Turns the web engine's callbacks into events for the view's listeners and into the answers the
// engine waits for. Most payloads start from navigationState() and gain the event's own fields
// before emit. A navigation action is normally answered later: it is parked in the shared lock
// table, announced with its lock number, and decided when that lock is resolved. The three
// JavaScript panels share presentAlert, which hands back a button index and a text. Work that
// comes back later tests a weak pointer to alive_ before it touches the view, because the view may
// be gone by then.
constexpr const char* kCategory = "WebContentView";

const char* navigationTypeName(NavigationType type) {
  switch (type) {
    case NavigationType::LinkActivated: return "click";
    case NavigationType::FormSubmitted: return "formsubmit";
    case NavigationType::BackForward: return "backforward";
    case NavigationType::Reload: return "reload";
    case NavigationType::FormResubmitted: return "formresubmit";
    case NavigationType::Other: return "other";
  }
  return "other";
}

// Domain and code must match together: -999 is dropped for NSURLErrorDomain but reported for
// WebKitErrorDomain, and a failure from another domain is reported whatever its code.
bool ignoredProvisionalFailure(const WebError& error) {
  if (error.domain == "NSURLErrorDomain") return error.code == -999;
  if (error.domain == "WebKitErrorDomain") return error.code == 102 || error.code == 101;
  return false;
}
}  // namespace

// Navigation actions and responses.

void WebContentView::decidePolicyForNavigationAction(const NavigationAction& action,
                                                     NavigationActionDecision decision) {
  const std::string& url = action.request.url;
  // An action without a target frame ends here when a listener wants such windows: it is cancelled
  // and takes no lock. Without that listener it goes through the lock like an ordinary navigation.
  if (properties_.hasOnOpenWindowEvent && !action.hasTargetFrame) {
    decision(NavigationActionPolicy::Cancel);
    emit("openWindow", Value{{"targetUrl", url}});
    return;
  }
  // Decided by comparing URLs, not by the target frame: a subframe loading its own address inside
  // a different main document gives false, and no loadingStart follows.
  bool isTopFrame = url == action.request.mainDocumentURL;
  const char* type = navigationTypeName(action.navigationType);
  // The decision outlives this call, so it moves to shared ownership; copies of the closures below
  // then refer to one handler.
  auto held = std::make_shared<NavigationActionDecision>(std::move(decision));
  auto mainQueue = context().environment().dispatch.mainQueue();
  std::weak_ptr<bool> alive = alive_;
  // The continuation may run on whatever thread resolves the lock, so the work is posted to the
  // main queue. The closures capture by value, which copies the URL string and leaves nothing
  // pointing into the action. The engine gets its answer even if the view has gone; just the
  // loadingStart event is skipped then.
  std::int32_t lock = NavigationLockTable::shared().registerContinuation([=, this](bool allow) {
    mainQueue->post([=, this] {
      if (!allow) {
        (*held)(NavigationActionPolicy::Cancel);
        return;
      }
      if (isTopFrame && !alive.expired()) {
        Value payload = navigationState();
        payload["url"] = url;
        payload["navigationType"] = type;
        payload["mainDocumentURL"] = "";
        emit("loadingStart", std::move(payload));
      }
      (*held)(NavigationActionPolicy::Allow);
    });
  });
  Value payload = navigationState();
  if (!action.request.mainDocumentURL.empty()) payload["mainDocumentURL"] = action.request.mainDocumentURL;
  payload["url"] = url;
  payload["navigationType"] = type;
  payload["isTopFrame"] = isTopFrame;
  // The lock is registered before the event goes out, so a listener that replies at once finds its
  // continuation waiting under this number.
  payload["lockIdentifier"] = lock;
  emit("shouldStartLoadWithRequest", std::move(payload));
}

void WebContentView::decidePolicyForNavigationResponse(const NavigationResponse& response,
                                                       NavigationResponseDecision decision) {
  if (!response.isHTTP) {
    decision(NavigationResponsePolicy::Allow);
    return;
  }
  // Reporting the error does not end the decision. A main-frame 404 that is also an attachment
  // emits httpError here and can still emit fileDownload below.
  if (response.forMainFrame && response.statusCode >= 400) {
    Value payload = navigationState();
    payload["url"] = response.url;
    payload["description"] = "";
    payload["statusCode"] = response.statusCode;
    emit("httpError", std::move(payload));
  }
  auto disposition = response.header("Content-Disposition");
  // rfind with start position 0 is a prefix test: "attachment; filename=a.pdf" matches, while
  // "inline; filename=attachment" does not.
  bool attachment = disposition && disposition->rfind("attachment", 0) == 0;
  // Without a download listener the response is allowed, even when its type cannot be shown.
  if ((attachment || !response.canShowMIMEType) && properties_.hasOnFileDownload) {
    emit("fileDownload", Value{{"downloadUrl", response.url}});
    decision(NavigationResponsePolicy::Cancel);
    return;
  }
  decision(NavigationResponsePolicy::Allow);
}

void WebContentView::didFailProvisionalNavigation(const WebError& error) {
  if (ignoredProvisionalFailure(error)) return;
  Value payload = navigationState();
  payload["domain"] = error.domain;
  payload["code"] = error.code;
  payload["description"] = error.localizedDescription;
  emit("loadingError", std::move(payload));
}

void WebContentView::didFinishNavigation() {
  Value payload = navigationState();
  payload["navigationType"] = "other";
  payload["mainDocumentURL"] = "";
  emit("loadingFinish", std::move(payload));
}

void WebContentView::didReceiveAuthenticationChallenge(const AuthenticationChallenge& challenge,
                                                       ChallengeDecision decision) {
  // Certificate challenges are answered before basic credentials are looked at, with UseCredential
  // and no credential attached.
  if (challenge.method == AuthenticationMethod::ClientCertificate) {
    decision(ChallengeAnswer{AuthChallengeDisposition::UseCredential, std::nullopt});
    return;
  }
  // Both halves of the credential must be set. With a failure count of 0 it is sent; with 1 the
  // challenge falls through to default handling.
  const auto& credential = properties_.basicAuthCredential;
  // A credential the server already refused would be refused for ever; the page
  // shows the server's answer instead.
  if (challenge.method == AuthenticationMethod::HTTPBasic && credential.username && credential.password &&
      challenge.previousFailureCount == 0) {
    decision(ChallengeAnswer{AuthChallengeDisposition::UseCredential,
                             URLCredential{*credential.username, *credential.password}});
    return;
  }
  decision(ChallengeAnswer{AuthChallengeDisposition::PerformDefaultHandling, std::nullopt});
}

void WebContentView::downloadWasCancelled(const std::string& url) {
  // The view never saves a file; it reports the download when asked to.
  emit("fileDownload", Value{{"downloadUrl", url}});
}

void WebContentView::webContentProcessDidTerminate() {
  log::warning(kCategory, "Webview Process Terminated");
  emit("contentProcessDidTerminate", navigationState());
}

// New windows, permissions and page dialogs.

void WebContentView::createWebViewForNavigationAction(const NavigationAction& action) {
  // A request aimed at the main frame needs no new window. Anything else is either reported to the
  // listener or loaded into this same view, so no second web view is created.
  if (action.hasTargetFrame && action.targetIsMainFrame) return;
  if (properties_.hasOnOpenWindowEvent) {
    emit("openWindow", Value{{"targetUrl", action.request.url}});
    return;
  }
  if (inner_) inner_->loadRequest(action.request);
}

void WebContentView::requestMediaCapturePermission(const std::optional<std::string>& originHost, MediaCaptureType type,
                                                   PermissionDecisionHandler decision) {
  // Without an inner web view the page's host is passed as an empty string. A rule other than
  // Prompt answers straight away; otherwise the handler moves on to the shared prompts, so it is
  // used on one path alone.
  PermissionDecision rule = mediaCaptureDecision(properties_.mediaCapturePermissionGrantType, originHost,
                                                 inner_ ? urlHost(inner_->url()) : std::string());
  if (rule != PermissionDecision::Prompt) {
    decision(rule);
    return;
  }
  MediaCapturePrompts::shared().ask(alive_, originHost, type, std::move(decision));
}

void WebContentView::presentAlert(const std::string& message, std::vector<std::string> buttons, int cancelIndex,
                                  std::optional<std::string> fieldText,
                                  std::function<void(int button, std::string text)> done) {
  UIWindow* window = hostView_->window();
  UIViewController* top = window ? topmostPresentedController(window->rootViewController()) : nullptr;
  // The page waits for its dialog's answer, so done must run even when nothing can be presented.
  // It then gets cancelIndex, which reads as a refusal for confirm and prompt.
  if (!top) {
    log::warning(kCategory, "No view controller to present the page's dialog; it is dismissed");
    done(cancelIndex, {});
    return;
  }
  auto alert = std::make_shared<UIAlertController>("", message, UIAlertControllerStyle::Alert);
  if (fieldText) alert->addTextField(*fieldText);
  // The alert owns its actions, so a strong pointer inside an action would form a cycle and keep
  // the alert alive. The done handler is shared because several buttons need it.
  std::weak_ptr<UIAlertController> weakAlert = alert;
  auto shared = std::make_shared<std::function<void(int, std::string)>>(std::move(done));
  for (int index = 0; index < static_cast<int>(buttons.size()); ++index) {
    alert->addAction({buttons[static_cast<std::size_t>(index)],
                      index == cancelIndex ? UIAlertActionStyle::Cancel : UIAlertActionStyle::Default,
                      [shared, weakAlert, index] {
                        auto presented = weakAlert.lock();
                        std::string text =
                            presented && !presented->textFields().empty() ? presented->textFields().front() : "";
                        (*shared)(index, std::move(text));
                      }});
  }
  // Index 0 is "Ok" in the text prompt, the one panel that passes a field text.
  if (fieldText) alert->setPreferredActionIndex(0);
  top->presentViewController(alert, true);
}

void WebContentView::runJavaScriptAlertPanel(const std::string& message, AlertCompletion completion) {
  auto held = std::make_shared<AlertCompletion>(std::move(completion));
  // With -1 no button takes the Cancel style. The index is ignored, so the completion gets true
  // even when the dialog could not be shown.
  presentAlert(message, {"Ok"}, -1, std::nullopt, [held](int, std::string) { (*held)(true); });
}

void WebContentView::runJavaScriptConfirmPanel(const std::string& message, ConfirmCompletion completion) {
  auto held = std::make_shared<ConfirmCompletion>(std::move(completion));
  // Index 0 is "Ok". Both the Cancel button and a dialog that could not be shown yield 1, hence
  // false.
  presentAlert(message, {"Ok", "Cancel"}, 1, std::nullopt, [held](int button, std::string) { (*held)(button == 0); });
}

void WebContentView::runJavaScriptTextInputPanel(const std::string& prompt, const std::string& defaultText,
                                                 PromptCompletion completion) {
  auto held = std::make_shared<PromptCompletion>(std::move(completion));
  presentAlert(prompt, {"Ok", "Cancel"}, 1, defaultText, [held](int button, std::string text) {
    (*held)(button == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt);
  });
}

void WebContentView::webViewDidEnterFullscreen() {
  // A repeated enter notice keeps the existing window instead of stacking a second one.
  if (fullscreenWindow_) return;
  UIWindow* window = hostView_->window();
  fullscreenWindow_ = showFullscreenWindow(window ? window->bounds() : hostView_->bounds());
}

void WebContentView::webViewDidExitFullscreen() {
  // The member is emptied before the window is hidden, so the next enter builds a fresh window.
  auto window = std::move(fullscreenWindow_);
  fullscreenWindow_.reset();
  if (window) window->setHidden(true);
}

void WebContentView::estimatedProgressDidChange(double progress) {
  Value payload = navigationState();
  payload["progress"] = progress;
  emit("loadingProgress", std::move(payload));
}

// Page messages.

void WebContentView::handlePageMessage(const ScriptMessage& message) {
  Value payload = navigationState();
  payload["url"] = message.frameURL;
  payload["data"] = message.body;
  emit("message", std::move(payload));
}

void WebContentView::handleHistoryNotice(const ScriptMessage& message) {
  Value payload = navigationState();
  // The page's message supplies the navigation type here, whereas didFinishNavigation reports a
  // fixed "other" in the same event.
  payload["navigationType"] = message.body;
  payload["mainDocumentURL"] = "";
  emit("loadingFinish", std::move(payload));
}

// Cookie sharing.

void WebContentView::writeCookies(std::vector<HTTPCookie> cookies, std::function<void()> then) {
  auto finish = [then] {
    if (then) then();
  };
  // With sharing off or no inner view, finish runs before this function returns; otherwise it runs
  // later from the main queue. Callers must cope with both.
  if (!properties_.sharedCookiesEnabled || !inner_) return finish();
  std::weak_ptr<bool> alive = alive_;
  context().environment().dispatch.mainQueue()->post([this, alive, cookies = std::move(cookies), finish] {
    // The alive test comes first because the others read members. The empty test is needed too:
    // with no cookies, no write callback would run to call finish.
    if (alive.expired() || !inner_ || cookies.empty()) return finish();
    // Continues once every write has completed.
    auto remaining = std::make_shared<std::size_t>(cookies.size());
    for (const auto& cookie : cookies) {
      // Three cookies count 3, 2, 1, 0, and the last completion, in whatever order they arrive,
      // calls finish.
      inner_->httpCookieStore().setCookie(cookie, [remaining, finish] {
        if (--*remaining == 0) finish();
      });
    }
  });
}

void WebContentView::copyApplicationCookies(std::function<void()> then) {
  if (!properties_.sharedCookiesEnabled) {
    if (then) then();
    return;
  }
  // Carries the application's stored cookies into the page's store; observeCookieStore carries
  // changes the other way.
  writeCookies(HTTPCookieStorage::sharedStorage(context().environment().container).cookies(), std::move(then));
}

void WebContentView::observeCookieStore() {
  // One observer per view: a second call finds cookieObserver_ set and leaves it.
  if (!inner_ || cookieObserver_) return;
  std::weak_ptr<bool> alive = alive_;
  cookieObserver_ = inner_->httpCookieStore().addObserver([this, alive] {
    // The property is read at each change, so switching sharing off stops the copying while the
    // observer stays registered.
    if (alive.expired() || !inner_ || !properties_.sharedCookiesEnabled) return;
    inner_->httpCookieStore().getAllCookies([this, alive](std::vector<HTTPCookie> cookies) {
      // Fetching the cookies is a second wait, so the view's life is tested again.
      if (alive.expired()) return;
      auto& storage = HTTPCookieStorage::sharedStorage(context().environment().container);
      for (const auto& cookie : cookies) storage.setCookie(cookie);
    });
  });
}

}  // namespace zol::web
