#pragma once
// TabHostController: the tab bar controller of a TabBarHostView. Keeps the selection
// state, applies the script application's requests against it (rejecting stale and
// repeated ones), turns the user's taps into selections, refusals and repeated-tap
// effects, and runs the container update once per mounting transaction. Observers
// hear every outcome synchronously, in registration order. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_tab_bar_controller.h"
#include "screens/tab_selection.h"

namespace zol {

class TabPageController;

class TabHostObserver {
 public:
  virtual ~TabHostObserver() = default;
  virtual void stateUpdated(const TabSelectionState& state, const TabSelectionContext& context) = 0;
  virtual void requestRejected(const TabSelectionRequest& request, const std::optional<TabSelectionState>& state,
                               TabRejectionReason reason) = 0;
  virtual void selectionPrevented(const std::string& preventedKey, const std::optional<TabSelectionState>& state) = 0;
  virtual void moreTabSelected(const std::optional<TabSelectionState>& state) = 0;
};

class TabHostController : public UITabBarController,
                          public UITabBarControllerDelegate,
                          public UINavigationControllerDelegate {
 public:
  TabHostController();
  ~TabHostController() override;
  std::string className() const override { return "TabHostController"; }
  Value describeDetails() const override;

  const std::optional<TabSelectionState>& state() const { return state_; }
  const std::optional<TabSelectionState>& lastNativeState() const { return lastNative_; }

  void setPendingRequest(TabSelectionRequest request) { pending_ = std::move(request); }
  void setRejectStaleRequests(bool reject) { rejectStale_ = reject; }
  void childrenChanged(std::vector<std::shared_ptr<TabPageController>> tabs);
  void setNeedsAppearanceUpdate() { appearanceNeedsUpdate_ = true; }
  void setNeedsOrientationUpdate() { orientationNeedsUpdate_ = true; }
  // A selection by native code, applied at the next container update.
  void submitSelection(std::string key);
  // The mounting transaction has mounted: tab list, request, appearance,
  // accessibility and orientation, in that order.
  void runContainerUpdate();
  // Refused while a notification is being delivered.
  bool addObserver(TabHostObserver* observer);
  bool removeObserver(TabHostObserver* observer);
  void tearDown();

  // Properties of the host, acting at once apart from the tint (appearance update).
  void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = color; }
  // The layout direction trait: at once from iOS 17 (traitOverrides), else set by the
  // parent once the controller has one.
  void setLayoutDirection(UISemanticContentAttribute direction, bool traitOverrides);
  UISemanticContentAttribute layoutDirection() const { return appliedDirection_; }
  void didMoveToParentViewController(UIViewController* parent) override;
  void setTabBarTintColor(std::optional<UIColor> color) { tint_ = color; }

  // Programmatic changes made outside an explicit selection are UIKit's own.
  void setSelectedIndex(int index) override;
  void setSelectedViewController(UIViewController* controller) override;

  // UITabBarControllerDelegate
  bool shouldSelectViewController(UITabBarController&, UIViewController& controller) override;
  void didSelectViewController(UITabBarController&, UIViewController& controller) override;

  // UINavigationControllerDelegate of the More navigation controller: a tab the
  // person picked in the More list is a user selection.
  void willShowViewController(UINavigationController&, UIViewController& controller, bool animated) override;

  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
  void traitCollectionDidChange() override;

 protected:
  // Refuses a tab with "preventNativeSelection" picked in the More list.
  bool moreListShouldPush(UIViewController& tab) override;

 private:
  void userSelected(UIViewController& controller);
  void hideMoreBar();
  void applyRequest(const TabSelectionRequest& request);
  void advance(std::optional<std::string> key, TabActionOrigin origin);
  void repeatedSelection(TabPageController& tab);
  void reconcileImplicitChange();
  void updateAppearance();
  void updateAccessibility();
  template <typename Notify>
  void notify(Notify&& notify);

  std::optional<TabSelectionState> state_;
  std::optional<TabSelectionState> lastNative_;
  std::optional<TabSelectionRequest> pending_;
  std::optional<std::vector<std::shared_ptr<TabPageController>>> stored_;
  bool explicitSelection_ = false;
  bool childrenNeedUpdate_ = false;
  bool appearanceNeedsUpdate_ = false;
  bool orientationNeedsUpdate_ = false;
  bool rejectStale_ = false;
  bool notifying_ = false;
  bool progressOnMorePush_ = false;
  UIUserInterfaceSizeClass sizeClass_ = UIUserInterfaceSizeClass::Unspecified;
  std::vector<TabHostObserver*> observers_;
  std::optional<UIColor> backgroundColor_;
  std::optional<UIColor> tint_;
  UISemanticContentAttribute layoutDirection_ = UISemanticContentAttribute::Unspecified;
  UISemanticContentAttribute appliedDirection_ = UISemanticContentAttribute::Unspecified;
  bool layoutDirectionNeedsUpdate_ = false;
};

}  // namespace zol
