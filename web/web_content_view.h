#pragma once
// WebContentView: the native view component that shows web pages in an inner web
// view (created when first placed in a window), puts every navigation to the script
// application, and bridges messages between pages and the script application.
//
// Main thread only: property updates, commands, engine callbacks and events.
// Owned by the view layer; closures it hands out (lock-table continuations, engine
// completions) hold it weakly and drop their events once it is gone.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/notification_center.h"
#include "platform/script/component_view.h"
#include "platform/uikit/ui_edit_menu.h"
#include "platform/uikit/ui_long_press_gesture_recognizer.h"
#include "platform/uikit/ui_refresh_control.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_view.h"
#include "platform/web_engine.h"
#include "web/fullscreen_window.h"
#include "web/inner_web_view_model.h"
#include "web/status_bar_restoration.h"
#include "web/web_content_properties.h"

namespace zol::web {

class WebContentView;

// The UIView the component mounts; it tells its owner when it changes window or is
// laid out, and answers the edit menu for it.
class WebContentHostView final : public UIView, public UIEditActionResponder {
 public:
  explicit WebContentHostView(WebContentView* owner) : owner_(owner) {}
  std::string className() const override { return "WebContentView"; }
  Value describeDetails() const override;
  void didMoveToWindow() override;
  void layoutSubviews() override;
  bool canBecomeFirstResponder() const override { return true; }
  bool canPerformAction(std::string_view action) const override;
  void performAction(std::string_view action) override;
  WebContentView* owner() const { return owner_; }
  void detachOwner() { owner_ = nullptr; }

 private:
  WebContentView* owner_;
};

class WebContentView final : public ComponentView,
                             private NavigationDelegate,
                             private UIDelegate,
                             private WebViewObserver,
                             private UIScrollViewDelegate,
                             private UIEditMenuInteraction::Delegate {
 public:
  WebContentView(ComponentContext& context, int tag);
  ~WebContentView() override;

  UIView& view() override { return *hostView_; }
  void handleCommand(std::string_view command, const ValueList& arguments) override;
  void prepareForRecycle() override;
  void invalidate() override;

  // The commands; each does nothing while there is no inner web view.
  void stepBack();
  void stepForward();
  void refreshPage();
  void haltLoading();
  void evaluateScript(const std::string& script);
  void sendPageMessage(const std::string& message);
  void takeFocus();
  // Clears the website data store's caches (with `diskFiles` also disk caches and
  // page storage).
  void purgeCache(bool diskFiles);

  const WebContentProperties& properties() const { return properties_; }
  WebEngineView* innerWebView() const { return inner_.get(); }
  // url, loading, title, canGoBack, canGoForward, lockIdentifier (0).
  Value navigationState() const;
  // The component behind a mounted view, if it is a web content view.
  static WebContentView* fromView(UIView* view);

  // The inner web view's scroll view and web content subview (null without one).
  WebScrollView* scrollView() const;
  WebContentSubview* contentSubview() const;
  UIRefreshControl* refreshControl() const { return refreshControl_.lock().get(); }
  // The edit menu a selection in the page brings up (`editable`: inside an input).
  void showSelectionMenu(bool editable);
  // The edit menu's questions: which actions the view (and its inner web view) takes.
  bool canPerformEditAction(std::string_view action) const;
  void performEditAction(std::string_view action);

 protected:
  void applyProperty(std::string_view name, const Value& value) override;
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  friend class WebContentHostView;
  void didMoveToWindow();
  void createInnerWebView();
  void tearDownInnerWebView();
  WebViewConfiguration buildConfiguration();
  void applyLive(std::string_view name);
  void installPageScripts();
  void updateSource(const WebContentSource& source);
  void loadSource();
  void reportUnsendableMethodOrBody(const WebContentSource& source, const std::string& url);
  void loadRequestAfterCookies(const URLRequest& request);
  void writeCookies(std::vector<HTTPCookie> cookies, std::function<void()> then);
  void copyApplicationCookies(std::function<void()> then);
  void observeCookieStore();
  void handlePageMessage(const ScriptMessage& message);
  void handleHistoryNotice(const ScriptMessage& message);
  void presentAlert(const std::string& message, std::vector<std::string> buttons, int cancelIndex,
                    std::optional<std::string> fieldText, std::function<void(int button, std::string text)> done);
  void emit(std::string_view eventName, Value payload);

  // Scrolling, insets, background, keyboard and edit menu (web_content_view_interaction.cpp).
  void setUpInnerWebViewModel();
  void layoutInnerWebView();
  bool applyInteractionProperty(std::string_view name);
  void applyScrollViewProperties();
  void applyBounces();
  void addRefreshControl();
  void removeRefreshControl();
  void refreshControlPulled();
  void applyContentInset();
  void applyContentInsetAdjustmentBehavior();
  void applyBackgroundColor();
  bool applyBackgroundColorProperty(const Value& value);
  void observeKeyboard();
  void keyboardWillShow(const Notification& notification);
  void keyboardWillHide();
  void repairOffsetAfterKeyboard();
  void applyFocusRule();
  void applyAccessoryRule();
  void attachLongPressRecognizer();
  void longPressed(UILongPressGestureRecognizer& recognizer);
  void reportMenuSelection(const std::string& key);
  bool usesEditMenuInteraction() const;
  Value scrollEventPayload() const;
  // UIScrollViewDelegate
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  // UIEditMenuInteraction::Delegate
  std::vector<UIMenuItem> menuForConfiguration(Point location, const std::vector<UIMenuItem>& suggested) override;

  // NavigationDelegate
  void decidePolicyForNavigationAction(const NavigationAction& action, NavigationActionDecision decision) override;
  void decidePolicyForNavigationResponse(const NavigationResponse& response,
                                         NavigationResponseDecision decision) override;
  void didFailProvisionalNavigation(const WebError& error) override;
  void didFinishNavigation() override;
  void didReceiveAuthenticationChallenge(const AuthenticationChallenge& challenge,
                                         ChallengeDecision decision) override;
  void webContentProcessDidTerminate() override;
  void downloadWasCancelled(const std::string& url) override;
  // UIDelegate
  void createWebViewForNavigationAction(const NavigationAction& action) override;
  void requestMediaCapturePermission(const std::optional<std::string>& originHost, MediaCaptureType type,
                                     PermissionDecisionHandler decision) override;
  void runJavaScriptAlertPanel(const std::string& message, AlertCompletion completion) override;
  void runJavaScriptConfirmPanel(const std::string& message, ConfirmCompletion completion) override;
  void runJavaScriptTextInputPanel(const std::string& prompt, const std::string& defaultText,
                                   PromptCompletion completion) override;
  void webViewDidEnterFullscreen() override;
  void webViewDidExitFullscreen() override;
  // WebViewObserver
  void estimatedProgressDidChange(double progress) override;
  void pageScrollDidChange(const PageScrollMetrics& metrics) override;
  void editableElementDidFocus(bool userIsInteracting) override;
  void editableElementDidBlur() override;

  std::shared_ptr<WebContentHostView> hostView_;
  WebContentProperties properties_;
  std::vector<std::string> pendingChanges_;
  // What the inner web view detects; starts at none whatever the property says.
  std::uint32_t appliedDataDetectorTypes_ = data_detector::None;
  Value storedSource_ = Value::object();
  std::unique_ptr<WebEngineView> inner_;
  // The inner web view in the view tree, while inner_ exists.
  std::shared_ptr<InnerWebViewModel> innerModel_;
  std::weak_ptr<UIRefreshControl> refreshControl_;
  // The background colour given to the view itself (none until set).
  std::optional<RGBAColor> backgroundColor_;
  bool menuItemsSet_ = false;
  std::shared_ptr<UILongPressGestureRecognizer> longPress_;
  std::unique_ptr<UIEditMenuInteraction> editMenuInteraction_;
  NotificationCenter::Observation keyboardWillShowObservation_;
  NotificationCenter::Observation keyboardWillHideObservation_;
  std::optional<CookieStore::ObserverId> cookieObserver_;
  // Shown while the page is full screen.
  std::shared_ptr<FullscreenWindow> fullscreenWindow_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Declared after properties_: it reads them until it is destroyed.
  StatusBarRestoration statusBarRestoration_;
};

}  // namespace zol::web
