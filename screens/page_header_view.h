#pragma once
// PageHeaderView: the declarative navigation bar of a screen (a PageView child). Turns
// its properties and PageHeaderItemView children into the screen controller's
// navigation item and the navigation bar, and reports bar button and menu presses.
// Main thread only; created hidden, never drawn itself.

#include <memory>
#include <optional>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_navigation_controller.h"
#include "screens/back_indicator_image.h"
#include "screens/header_bar_buttons.h"
#include "screens/header_configuration.h"
#include "screens/header_properties.h"

namespace zol {

class PageHeaderItemView;
class PageView;
class UIViewController;

class PageHeaderView : public ComponentView, public HeaderConfiguration {
 public:
  PageHeaderView(ComponentContext& context, int tag);
  ~PageHeaderView() override;

  UIView& view() override { return *view_; }
  const HeaderProperties& properties() const { return properties_; }
  const std::vector<PageHeaderItemView*>& items() const { return items_; }

  // HeaderConfiguration
  bool largeTitle() const override { return properties_.largeTitle; }
  bool translucent() const override { return properties_.translucent; }
  // Sends the bar's size and the insets beside its items to the layout tree when they
  // changed, then has every item report its frame in the bar.
  void navigationDidLayout(UINavigationController& navigation) override;
  // Items unmounted in this transaction while in a window stay in `controller`'s
  // navigation item as pictures of themselves, so the bar does not go blank while the
  // screen leaves.
  void screenWillUnmountInCurrentTransaction(UIViewController& controller) override;

  // The screen this header is mounted in (null when unmounted).
  PageView* screen() const;

  // Applies this header to `controller`'s navigation item and bar (nothing without a
  // navigation controller).
  void applyToController(UIViewController& controller, bool animated);
  // The stack is about to show `controller`: its screen's header is applied, then the
  // screen sends its header height.
  static void willShowViewController(UIViewController& controller, bool animated);
  // Applies the header when its screen's controller is the visible one (step of every
  // property update and item change).
  void updateControllerIfVisible();

  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  void prepareForRecycle() override;
  void invalidate() override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  friend class PageHeaderItemView;
  void configureBackItem(UIViewController* previous);
  void applyTint(UINavigationController& navigation, bool animated, bool barWasVisible);
  void scheduleApplyAfterTransaction();
  BarButtonHandlers handlers();
  // The "back" item's image; an empty one while it loads.
  UIImagePointer backIndicatorImage(UIViewController& controller);
  void hideBackButtonUntilTransitionEnds(UIViewController& controller);
  void backImageArrived();
  // False when the item's type has no place to keep its picture.
  bool keepSnapshotInNavigationItem(PageHeaderItemView& item, UIViewController& controller);
  struct HeaderLayout {
    Size barSize;
    EdgeInsets insets;
    friend bool operator==(const HeaderLayout&, const HeaderLayout&) = default;
  };

  std::shared_ptr<UIView> view_;
  HeaderProperties properties_;
  std::vector<PageHeaderItemView*> items_;
  std::shared_ptr<ImageLoader> imageLoader_;
  BackIndicatorImage backImage_;
  std::weak_ptr<UIViewControllerTransitionContext> transitionHidingBackButton_;
  // The controller of the screen that leaves in the current transaction.
  std::weak_ptr<UIViewController> leavingController_;
  bool initialPropertiesApplied_ = false;
  bool hiddenOrTranslucentChanged_ = false;
  bool applyScheduled_ = false;
  std::optional<HeaderLayout> lastLayout_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
