#pragma once
// PageView: one screen of a stack or container. Owns its PageController, whose view is
// the screen's view. Main thread only; created and destroyed by the script runtime's
// view layer, never recycled.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "screens/screen_properties.h"
#include "screens/window_traits.h"

namespace zol {

class HeaderConfiguration;
class PageController;
class PageStackView;
class PageContainerView;
class PageContentView;
class PageSheet;

class PageView : public ComponentView, public UIAdaptivePresentationControllerDelegate {
 public:
  PageView(ComponentContext& context, int tag) : PageView(context, tag, "PageView") {}
  ~PageView() override;

  UIView& view() override { return *view_; }
  const ScreenProperties& properties() const { return properties_; }
  // -1 until the script application gives one; then 0, 1 or 2.
  int activityState() const { return activityState_; }
  bool isModal() const { return zol::isModal(properties_.stackPresentation); }
  // Null once the screen was invalidated.
  PageController* controller() const { return controller_.get(); }
  std::shared_ptr<PageController> controllerPointer() const { return controller_; }

  // The stack or container that mounted this screen (null when unmounted).
  void setParentComponent(ComponentView* parent) { parent_ = parent; }
  ComponentView* parentComponent() const { return parent_; }
  PageStackView* stack() const;
  PageContentView* contentWrapper() const { return content_; }
  // The content wrapper goes away while still mounted.
  void forgetContentWrapper(const PageContentView* content) {
    if (content_ == content) content_ = nullptr;
  }
  // Sheet configuration, fitting to content, detent changes and the backdrop tap.
  PageSheet& sheet() const { return *sheet_; }
  // The header configuration child, while mounted (null without one).
  const HeaderConfiguration* headerConfiguration() const { return header_; }
  HeaderConfiguration* headerConfiguration() { return header_; }

  // Commits the screen's size and header offset to the layout tree, immediately with
  // "synchronousShadowStateUpdatesEnabled", else asynchronously. False (and nothing
  // committed) when `state` equals the last one committed.
  bool commitLayoutState(const LayoutState& state);
  // How far below the top the content is laid out (an opaque header's height; 0 before
  // the first commit).
  double headerOffset() const { return lastLayoutState_ ? lastLayoutState_->contentOffset.y : 0; }
  // The screen's view is about to enter or leave a window: on iOS 26 and later, touches
  // on the enclosing stack are blocked when the interaction manager says so.
  void willMoveToOrFromWindow();

  // True once the script application changed the property deciding `trait`.
  bool hasTraitSet(ScreenTrait trait) const;

  // Events, in the names the script application hears them ("appear" -> onAppear).
  void sendEvent(std::string_view name, Value payload = Value::object());
  void sendTransitionProgress(double progress, bool closing, bool goingForward);
  void sendHeaderHeight(double height);
  void sendDismissCount(std::string_view name, int dismissCount);

  // The stack is about to apply a transaction that removes this screen: the header
  // keeps what the bar shows of it while the screen leaves.
  void markForUnmountInCurrentTransaction();
  // Before the controller is added to a parent: a tab above that asks for it gives the
  // first scroll view (following first subviews) automatic content-inset adjustment back.
  void restoreInsetAdjustmentIfAsked();

  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  // Releases the controller on the next main-queue turn.
  void invalidate() override;

  Environment& environment() const { return context().environment(); }

  // UIAdaptivePresentationControllerDelegate
  bool presentationControllerShouldDismiss(UIPresentationController&) override;
  void presentationControllerDidAttemptToDismiss(UIPresentationController&) override;
  void presentationControllerDidDismiss(UIPresentationController&) override;
  void sheetPresentationControllerDidChangeSelectedDetentIdentifier(UIPresentationController&) override;

 protected:
  PageView(ComponentContext& context, int tag, std::string className);
  void applyProperty(std::string_view name, const Value& value) override;
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  void setActivityState(const Value& value);
  void applyStatusBarProperty();
  void rejectValue(std::string_view property, const Value& value);
  void markTrait(ScreenTrait trait, bool changed);
  void configurePresentation();
  UIWindow* window() const;

  std::shared_ptr<UIView> view_;
  std::shared_ptr<PageController> controller_;
  ScreenProperties properties_;
  int activityState_ = -1;
  bool activityChanged_ = false;
  ComponentView* parent_ = nullptr;
  PageContentView* content_ = nullptr;
  HeaderConfiguration* header_ = nullptr;
  std::optional<LayoutState> lastLayoutState_;
  std::unique_ptr<PageSheet> sheet_;
  bool statusBarStyleSet_ = false;
  bool statusBarAnimationSet_ = false;
  bool statusBarHiddenSet_ = false;
  bool orientationSet_ = false;
  bool homeIndicatorSet_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ModalPageView: a PageView that also tells the script application's appearance
// listeners about light/dark changes while shown as a full-screen modal.
class ModalPageView : public PageView {
 public:
  ModalPageView(ComponentContext& context, int tag);
  // Called by its controller when the trait collection changed; posts
  // kUserInterfaceStyleDidChangeNotification (see below) when it applies.
  void userInterfaceStyleDidChange(UIUserInterfaceStyle style);
};

// The notification ModalPageView posts while shown as a full-screen modal and the
// application is not in the background, with {"traits": {"userInterfaceStyle":
// "light"|"dark"}}, so the script application's appearance listeners hear the change.
inline constexpr const char* kUserInterfaceStyleDidChangeNotification = "ZOLUserInterfaceStyleDidChangeNotification";
// Posted for "transitionProgress" and "headerHeightChange" with {"event": {...}}.
inline constexpr const char* kEventDispatcherObserverNotification = "ZOLNotifyEventDispatcherObserversOfEvent";

}  // namespace zol
