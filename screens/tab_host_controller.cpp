/*
 * Decides what each attempt to change tabs does to the recorded selection and tells the observers.
 * Requests from script or native code wait in one pending slot until the container update; taps
 * come in through the delegate methods, with those in the More list taking a route of their own;
 * changes nobody announced are caught in the overridden setters. Accepted selections all pass
 * through advance() before observers are notified. explicitSelection_ keeps these routes apart:
 * while it is set, the setters leave the reporting to whoever set it.
 */
#include "screens/tab_host_controller.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/uikit/ui_table_view.h"
#include "platform/uikit/ui_window.h"
#include "screens/tab_page_controller.h"
#include "screens/tab_page_view.h"

namespace zol {

namespace {
constexpr std::string_view kLog = "TabHostController";

// Null for a null controller, for one that is not a tab page (such as the More controller) and for
// a page that has no tab view.
TabPageView* tabOf(UIViewController* controller) {
  auto* page = dynamic_cast<TabPageController*>(controller);
  return page ? page->tab() : nullptr;
}
}  // namespace

TabHostController::TabHostController() { setDelegate(this); }

TabHostController::~TabHostController() {
  setDelegate(nullptr);
  // The More controller's delegate is cleared only if it is this object, so one set by somebody
  // else survives.
  if (UINavigationController* more = moreNavigationController(); more && more->delegate() == this) more->setDelegate(nullptr);
}

Value TabHostController::describeDetails() const {
  Value details = UITabBarController::describeDetails();
  details["selectionState"] = state_ ? Value{{"selectedScreenKey", state_->selectedScreenKey.value_or("")},
                                             {"provenance", state_->provenance}}
                                     : Value();
  details["containerBackgroundColor"] = backgroundColor_ ? backgroundColor_->hexString() : "systemBackground";
  // Shows the applied direction, so one still waiting for a parent does not appear here.
  if (appliedDirection_ != UISemanticContentAttribute::Unspecified) {
    details["layoutDirection"] = appliedDirection_ == UISemanticContentAttribute::ForceRightToLeft ? "rtl" : "ltr";
  }
  return details;
}

void TabHostController::setLayoutDirection(UISemanticContentAttribute direction, bool traitOverrides) {
  layoutDirection_ = direction;
  if (traitOverrides || parentViewController()) {
    appliedDirection_ = direction;
    layoutDirectionNeedsUpdate_ = false;
  } else {
    layoutDirectionNeedsUpdate_ = true;
  }
}

void TabHostController::didMoveToParentViewController(UIViewController* parent) {
  UITabBarController::didMoveToParentViewController(parent);
  // A move to no parent leaves a waiting direction waiting.
  if (parent && layoutDirectionNeedsUpdate_) {
    layoutDirectionNeedsUpdate_ = false;
    appliedDirection_ = layoutDirection_;
  }
}

// Delivers to a copy of the list, so tearDown() called from an observer cannot invalidate the
// loop. The earlier flag value is restored at the end: a notification nested in another must not
// lift the ban on adding and removing observers while the outer one is still running.
template <typename Notify>
void TabHostController::notify(Notify&& deliver) {
  bool wasNotifying = notifying_;
  notifying_ = true;
  auto observers = observers_;
  for (TabHostObserver* observer : observers) deliver(*observer);
  notifying_ = wasNotifying;
}

// Adding an observer twice registers it once and still returns true.
bool TabHostController::addObserver(TabHostObserver* observer) {
  if (notifying_ || !observer) return false;
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
  return true;
}

bool TabHostController::removeObserver(TabHostObserver* observer) {
  if (notifying_) return false;
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  return true;
}

// Selection state and tab list stay; only the observers and the waiting request are dropped.
void TabHostController::tearDown() {
  observers_.clear();
  pending_.reset();
}

void TabHostController::childrenChanged(std::vector<std::shared_ptr<TabPageController>> tabs) {
  stored_ = std::move(tabs);
  childrenNeedUpdate_ = true;
}

// Based on the current provenance, or INT32_MIN before any state exists. There is one slot, so the
// later of two submissions before an update replaces the earlier, whether it came from script or
// native code.
void TabHostController::submitSelection(std::string key) {
  pending_ = TabSelectionRequest{std::move(key), state_ ? state_->provenance : INT32_MIN, TabActionOrigin::NativeRequest};
}

void TabHostController::runContainerUpdate() {
  sizeClass_ = horizontalSizeClass();
  // Selection changes made through the setters while the list and request are applied must not be
  // reported as implicit ones.
  explicitSelection_ = true;
  if (childrenNeedUpdate_) {
    childrenNeedUpdate_ = false;
    if (!stored_) {
      log::warning(std::string(kLog), "The tab list was applied before any list was handed over");
    } else {
      std::vector<std::shared_ptr<UIViewController>> list(stored_->begin(), stored_->end());
      // Animated only when tabs were already showing; the first list appears without animation.
      setViewControllers(std::move(list), !viewControllers().empty());
    }
  }
  // A request that arrives before the tabs stays pending until an update has some.
  if (pending_ && !viewControllers().empty()) {
    auto request = std::move(*pending_);
    // Emptied before applying, so a request submitted by an observer during delivery is kept for
    // the next update.
    pending_.reset();
    applyRequest(request);
  }
  explicitSelection_ = false;
  if (appearanceNeedsUpdate_) {
    appearanceNeedsUpdate_ = false;
    updateAppearance();
  }
  updateAccessibility();
  if (orientationNeedsUpdate_) {
    orientationNeedsUpdate_ = false;
    if (UIWindow* window = view().window()) window->attemptRotationToDeviceOrientation();
  }
}

// The checks run in a fixed order: stale, repeated, unknown. A stale request for a tab that does
// not exist is therefore reported as stale, while a current one with an unknown key, or none, is
// dropped without notice.
void TabHostController::applyRequest(const TabSelectionRequest& request) {
  UIViewController* target = nullptr;
  if (request.selectedScreenKey) {
    for (const auto& tab : viewControllers()) {
      if (TabPageView* page = tabOf(tab.get()); page && page->screenKey() == *request.selectedScreenKey) {
        // If two tabs share a key, the first in tab order wins.
        target = tab.get();
        break;
      }
    }
  }
  if (rejectStale_ && isStale(request, state_, lastNative_)) {
    notify([&](TabHostObserver& o) { o.requestRejected(request, state_, TabRejectionReason::Stale); });
    return;
  }
  // The state_ test lets the very first request through even if its tab is already selected;
  // otherwise no state would be recorded for it.
  if (target && target == selectedViewController() && state_) {
    notify([&](TabHostObserver& o) { o.requestRejected(request, state_, TabRejectionReason::Repeated); });
    return;
  }
  if (!target) return;
  tabBar().overrideUserInterfaceStyle = tabOf(target)->userInterfaceStyle();
  advance(request.selectedScreenKey, request.origin);
  if (target != selectedViewController()) setSelectedViewController(target);
  if (livesInMoreList(target)) hideMoreBar();
  TabSelectionContext context{*state_, false, false, request.origin};
  // A copy, so that observers keep seeing this outcome even if one of them causes state_ to
  // advance during delivery.
  auto state = *state_;
  notify([&](TabHostObserver& o) { o.stateUpdated(state, context); });
}

// lastNative_ follows every change except script requests and the very first state. If a script
// selects "a" and the user then taps "b", lastNative_ is the state for "b"; a later script request
// moves state_ on and leaves lastNative_ there. applyRequest() passes both to the staleness test.
void TabHostController::advance(std::optional<std::string> key, TabActionOrigin origin) {
  bool first = !state_;
  state_ = advanceState(state_, std::move(key));
  if (!first && origin != TabActionOrigin::ScriptRequest) lastNative_ = state_;
}

// A tap on the current tab is handled first, so it counts as a repeated selection even if that tab
// prevents native selection. Returning false means the tab bar makes no change itself.
bool TabHostController::shouldSelectViewController(UITabBarController&, UIViewController& controller) {
  TabPageView* tab = tabOf(&controller);
  if (&controller == selectedViewController()) {
    if (auto* page = dynamic_cast<TabPageController*>(&controller)) repeatedSelection(*page);
    return false;
  }
  if (tab && tab->preventsNativeSelection()) {
    std::string key = tab->screenKey();
    notify([&](TabHostObserver& o) { o.selectionPrevented(key, state_); });
    return false;
  }
  if (UIMoreNavigationController* more = moreNavigationController(); more && &controller == more) {
    // The More list remembers the tab it showed; a prevented one goes back to the list.
    TabPageView* shown = more->viewControllers().size() > 1 ? tabOf(more->topViewController()) : nullptr;
    if (shown && shown->preventsNativeSelection()) {
      std::string key = shown->screenKey();
      more->popToRootViewController(false);
      notify([&](TabHostObserver& o) { o.selectionPrevented(key, state_); });
    }
  }
  // Holds from here until didSelectViewController() clears it, so setter calls in between are not
  // mistaken for implicit changes. The refusing paths return before this and leave the flag alone.
  explicitSelection_ = true;
  return true;
}

void TabHostController::didSelectViewController(UITabBarController&, UIViewController& controller) {
  if (UIMoreNavigationController* more = moreNavigationController(); more && &controller == more) {
    hideMoreBar();
    // Needed for willShowViewController() to hear about tabs pushed from the list. A delegate
    // already in place is kept.
    if (!more->delegate()) more->setDelegate(this);
    auto state = state_;
    // Opening More is not a selection: the state does not advance until a tab is picked from the
    // list.
    notify([&](TabHostObserver& o) { o.moreTabSelected(state); });
  } else {
    userSelected(controller);
  }
  explicitSelection_ = false;
}

// Shared by tab bar taps and picks from the More list. A controller without a tab still advances
// the state, with no key.
void TabHostController::userSelected(UIViewController& controller) {
  TabPageView* tab = tabOf(&controller);
  advance(tab ? std::optional(tab->screenKey()) : std::nullopt, TabActionOrigin::User);
  TabSelectionContext context{*state_, false, false, TabActionOrigin::User};
  auto state = *state_;
  notify([&](TabHostObserver& o) { o.stateUpdated(state, context); });
}

bool TabHostController::moreListShouldPush(UIViewController& controller) {
  TabPageView* tab = tabOf(&controller);
  if (tab && tab->preventsNativeSelection()) {
    std::string key = tab->screenKey();
    notify([&](TabHostObserver& o) { o.selectionPrevented(key, state_); });
    UITableView* table = moreNavigationController() ? firstTableView(moreNavigationController()->view()) : nullptr;
    if (!table) {
      log::warning(std::string(kLog), "Failed to find a table view to clear focus!");
    } else if (auto row = table->indexPathForSelectedRow()) {
      // The tapped row would otherwise stay selected although nothing was pushed.
      table->deselectRow(*row, true);
    }
    return false;
  }
  // Marks the coming push as the user's. willShowViewController() uses the mark up, so a tab shown
  // for another reason is not counted as a selection.
  progressOnMorePush_ = true;
  return true;
}

void TabHostController::willShowViewController(UINavigationController&, UIViewController& controller, bool) {
  if (!progressOnMorePush_ || !dynamic_cast<TabPageController*>(&controller)) return;
  progressOnMorePush_ = false;
  userSelected(controller);
}

void TabHostController::hideMoreBar() {
  UIMoreNavigationController* more = moreNavigationController();
  if (more && !more->isNavigationBarHidden()) more->setNavigationBarHidden(true, false);
}

void TabHostController::traitCollectionDidChange() {
  UITabBarController::traitCollectionDidChange();
  UIUserInterfaceSizeClass sizeClass = horizontalSizeClass();
  bool changed = sizeClass != sizeClass_;
  sizeClass_ = sizeClass;
  // A new size class can change which tabs fit in the bar and which go under More, so the bar is
  // checked again for the selected tab.
  if (changed && livesInMoreList(selectedViewController())) hideMoreBar();
}

// Advances the state even though the key is the same. The effect runs before the notification
// because the event has to say whether it did anything.
void TabHostController::repeatedSelection(TabPageController& tab) {
  TabPageView* page = tab.tab();
  advance(page ? std::optional(page->screenKey()) : std::nullopt, TabActionOrigin::User);
  bool effect = tab.runRepeatedSelectionEffect();
  TabSelectionContext context{*state_, true, effect, TabActionOrigin::User};
  auto state = *state_;
  notify([&](TabHostObserver& o) { o.stateUpdated(state, context); });
}

void TabHostController::setSelectedIndex(int index) {
  UITabBarController::setSelectedIndex(index);
  // The base class goes first, since the reconciliation reads the controller that is now selected.
  if (!explicitSelection_) reconcileImplicitChange();
}

void TabHostController::setSelectedViewController(UIViewController* controller) {
  UITabBarController::setSelectedViewController(controller);
  if (!explicitSelection_) reconcileImplicitChange();
}

// Records a change that came from neither a request nor a tap: with "a" recorded and "b" now
// selected, it advances to "b" with origin Implicit. Before the first state there is nothing to
// compare with. A second call for the same change finds the key already recorded and stops.
void TabHostController::reconcileImplicitChange() {
  if (!state_) return;
  TabPageView* tab = tabOf(selectedViewController());
  if (!tab || state_->selectedScreenKey == tab->screenKey()) return;
  advance(tab->screenKey(), TabActionOrigin::Implicit);
  if (livesInMoreList(selectedViewController())) hideMoreBar();
  TabSelectionContext context{*state_, false, false, TabActionOrigin::Implicit};
  auto state = *state_;
  notify([&](TabHostObserver& o) { o.stateUpdated(state, context); });
}

void TabHostController::updateAppearance() {
  // Set before the list check, so the tint applies even when no tabs have been handed over.
  tabBar().tintColor = tint_;
  if (!stored_) return;
  for (const auto& tab : *stored_) {
    if (!tab || !tab->tab()) {
      log::warning(std::string(kLog), "A tab controller of the list is missing; its appearance is skipped");
      continue;
    }
    tab->tab()->applyAppearanceAndIcons();
  }
  updateTabBarItems();
}

// Runs on every container update, with no flag of its own, and passes over missing tabs silently.
void TabHostController::updateAccessibility() {
  if (!stored_) return;
  for (const auto& tab : *stored_) {
    if (tab && tab->tab()) tab->tab()->updateAccessibility();
  }
}

// The selected tab decides; the default applies only while none is selected.
UIInterfaceOrientationMask TabHostController::supportedInterfaceOrientations() const {
  UIViewController* selected = selectedViewController();
  return selected ? selected->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}

}  // namespace zol
