/*
 * Holds the state of one screen of the script application and ties together its native view, view
 * controller and sheet. Property values arrive one by one in applyProperty, which validates and
 * stores them and applies some at once; propsDidUpdate then configures a form sheet and tells the
 * parent stack or container about a changed activity state. UIKit callbacks about dismissal and
 * sheet detents flow the other way, into script events and the stack. The native view and the
 * controller keep links back to the screen, so the destructor and invalidate cut these before the
 * screen lets go.
 */
#include "screens/page_view.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"
#include "screens/header_configuration.h"
#include "screens/interaction_manager.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_container_view.h"
#include "screens/page_content_view.h"
#include "screens/page_controller.h"
#include "screens/page_sheet.h"
#include "screens/page_stack_view.h"
#include "screens/safe_area_provider.h"
#include "screens/sheet_control.h"
#include "screens/tab_page_view.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageView, false);
ZOL_REGISTER_VIEW_CLASS(ModalPageView, false);

namespace {
constexpr const char* kCategory = "PageView";
// The value a property returns to when the script sends null.
const ScreenProperties kDefaults{};

// The screen's own view; its controller is the screen's PageController. The screen
// detaches itself before it goes, since the view may outlive it in a hierarchy.
class PageNativeView : public ScreenSafeAreaView {
 public:
  // Below an opaque header the content starts under the bar (the committed header
  // offset), as a UIKit view starts below an opaque bar: the bar is no inset of it.
  EdgeInsets providerSafeAreaInsets() const override {
    // The header offset is taken off the top only: a top inset of 100 with an offset of 100 gives
    // 0, and with an offset of 0 stays 100. The clamp keeps the result from going negative when
    // the offset exceeds the inset.
    EdgeInsets insets = safeAreaInsets();
    if (screen_) insets.top = std::max(0.0, insets.top - screen_->headerOffset());
    return insets;
  }
  // The insets reported above depend on the header offset as well as on the view's own safe area,
  // so a new offset has to be announced even when the safe area itself stays the same.
  // commitLayoutState calls this.
  void headerOffsetDidChange() { safeAreaInsetsMayHaveChanged(); }
  PageNativeView(std::string className, PageView& screen) : className_(std::move(className)), screen_(&screen) {}
  // From here on the view reports its plain safe area, gives empty details and skips the sheet and
  // controller work in layout.
  void detachScreen() { screen_ = nullptr; }
  std::string className() const override { return className_; }
  Value describeDetails() const override {
    Value details = Value::object();
    if (!screen_) return details;
    details["screenId"] = screen_->properties().screenId;
    details["activityState"] = screen_->activityState();
    details["stackPresentation"] = std::string(stackPresentationName(screen_->properties().stackPresentation));
    // A sheet is described only while the modal is really presented; before that, and for pushed
    // screens, the key is absent.
    PageController* controller = screen_->controller();
    if (controller && screen_->isModal() && controller->presentingViewController() &&
        controller->presentationController()->isSheet()) {
      details["sheet"] = describeSheet(*controller->presentationController());
    }
    return details;
  }
  void willMoveToSuperview(UIView* newSuperview) override {
    // Compares windows, not superviews: moving within one window is ignored, while removal from a
    // window counts, since a null superview gives a null window. This must run before the move,
    // while window() still returns the old one.
    UIWindow* next = newSuperview ? newSuperview->window() : nullptr;
    if (screen_ && next != window()) screen_->willMoveToOrFromWindow();
  }
  // UIKit follows a view controller's view layout with viewDidLayoutSubviews.
  void layoutSubviews() override {
    if (screen_) screen_->sheet().layoutScrollView();
    // isViewLoaded() is tested before view(), because asking a UIKit controller for its view loads
    // it. The identity test keeps the callback to the case where this is the controller's own
    // view.
    PageController* controller = screen_ ? screen_->controller() : nullptr;
    if (controller && controller->isViewLoaded() && &controller->view() == this) controller->viewDidLayoutSubviews();
  }

 private:
  std::string className_;
  PageView* screen_;
};

std::string describe(const Value& value) { return value.dump(); }
}  // namespace

// The order matters: the controller is built around view_, so the view must exist first. Both
// receive the screen while it is still under construction.
PageView::PageView(ComponentContext& context, int tag, std::string className) : ComponentView(context, tag) {
  view_ = std::make_shared<PageNativeView>(std::move(className), *this);
  view_->setTag(tag);
  controller_ = std::make_shared<PageController>(*this, view_);
  sheet_ = std::make_unique<PageSheet>(*this);
}

// Everything that holds a raw pointer to this screen is told to drop it: native view, content,
// parent stack or container, and controller. controller_ may already be null if the work queued by
// invalidate() has run. The presentation delegate is cleared only if it is still this screen, so
// that another delegate is left in place.
PageView::~PageView() {
  static_cast<PageNativeView&>(*view_).detachScreen();
  if (content_) content_->setScreen(nullptr);
  if (auto* stackView = stack()) stackView->forgetScreen(this);
  if (auto* container = dynamic_cast<PageContainerView*>(parent_)) container->forgetScreen(this);
  if (controller_) {
    controller_->detachScreen();
    if (controller_->presentationController()->delegate() == this) {
      controller_->presentationController()->setDelegate(nullptr);
    }
  }
}

PageStackView* PageView::stack() const { return dynamic_cast<PageStackView*>(parent_); }

UIWindow* PageView::window() const { return view_->window(); }

// Tells whether the script has ever changed the trait from its stored value, as recorded by
// markTrait, and not what the value is. The switch has no default, so the error below is reached
// only by a number outside the enumeration.
bool PageView::hasTraitSet(ScreenTrait trait) const {
  switch (trait) {
    case ScreenTrait::StatusBarStyle:
      return statusBarStyleSet_;
    case ScreenTrait::StatusBarAnimation:
      return statusBarAnimationSet_;
    case ScreenTrait::StatusBarHidden:
      return statusBarHiddenSet_;
    case ScreenTrait::Orientation:
      return orientationSet_;
    case ScreenTrait::HomeIndicator:
      return homeIndicatorSet_;
  }
  log::error(kCategory, "Unknown trait passed: " + std::to_string(static_cast<int>(trait)));
  return false;
}

void PageView::sendEvent(std::string_view name, Value payload) { emitEvent(name, std::move(payload)); }

// Sends the same data twice: as the component's own event, and through the notification center for
// event observers, with the event name and view tag added. Both flags travel as 1 or 0, not as
// booleans.
void PageView::sendTransitionProgress(double progress, bool closing, bool goingForward) {
  Value payload = Value::object();
  payload["progress"] = progress;
  payload["closing"] = closing ? 1 : 0;
  payload["goingForward"] = goingForward ? 1 : 0;
  // Copied before payload is moved into emitEvent below; afterwards payload could no longer be
  // read.
  Value event = payload;
  event["eventName"] = "onTransitionProgress";
  event["viewTag"] = tag();
  emitEvent("transitionProgress", std::move(payload));
  environment().notificationCenter.post(kEventDispatcherObserverNotification, Value{{"event", std::move(event)}});
}

// Takes the same two routes as sendTransitionProgress. Besides other callers, a change of
// statusBarHidden can trigger it.
void PageView::sendHeaderHeight(double height) {
  Value payload = Value::object();
  payload["headerHeight"] = height;
  Value event = payload;
  event["eventName"] = "onHeaderHeightChange";
  event["viewTag"] = tag();
  emitEvent("headerHeightChange", std::move(payload));
  environment().notificationCenter.post(kEventDispatcherObserverNotification, Value{{"event", std::move(event)}});
}

void PageView::sendDismissCount(std::string_view name, int dismissCount) {
  Value payload = Value::object();
  payload["dismissCount"] = dismissCount;
  emitEvent(name, std::move(payload));
}

void PageView::mountChild(ComponentView& child, std::size_t index) {
  // A header mounted later replaces the earlier one, and both pointers are borrowed: unmountChild
  // clears them again.
  if (auto* header = dynamic_cast<HeaderConfiguration*>(&child)) header_ = header;
  if (auto* content = dynamic_cast<PageContentView*>(&child)) {
    content_ = content;
    content->setScreen(this);
  }
  ComponentView::mountChild(child, index);
}

void PageView::unmountChild(ComponentView& child, std::size_t index) {
  // A child that is no header casts to null, which equals header_ only when that is null already.
  // If a new header was mounted before the old one leaves, the old one does not match and the new
  // one stays.
  if (dynamic_cast<const HeaderConfiguration*>(&child) == header_) header_ = nullptr;
  if (&child == content_) {
    content_->setScreen(nullptr);
    content_ = nullptr;
  }
  ComponentView::unmountChild(child, index);
}

void PageView::markForUnmountInCurrentTransaction() {
  if (header_ && controller_) header_->screenWillUnmountInCurrentTransaction(*controller_);
}

void PageView::restoreInsetAdjustmentIfAsked() {
  // Before it is added, the screen's view may have no superview yet: the search then
  // starts at the component that mounted it.
  UIView* start = view_->superview() ? view_->superview() : parent_ ? &parent_->view() : nullptr;
  for (UIView* ancestor = start; ancestor; ancestor = ancestor->superview()) {
    // Tag 0 is UIKit's value for an untagged view, so such ancestors are skipped without a lookup.
    // Views whose tag belongs to another kind of component fail the cast and the climb goes on.
    auto* tab = ancestor->tag() != 0 ? dynamic_cast<TabPageView*>(context().componentForTag(ancestor->tag())) : nullptr;
    if (!tab) continue;
    // The nearest tab decides.
    if (tab->restoresInsetAdjustment()) restoreAutomaticInsetAdjustment(*view_);
    return;
  }
}

void PageView::willMoveToOrFromWindow() {
  // Interactions are blocked from the parent's view, hence the need for a parent. Native modals
  // are left out, as are systems before 26.
  if (!environment().device.systemVersionAtLeast(26) || !parent_) return;
  if (controller_ && controller_->isNativeModal()) return;
  InteractionManager::shared().blockFrom(parent_->view());
}

// Returns false without committing when nothing changed, which stops repeated layout passes from
// producing further updates.
bool PageView::commitLayoutState(const LayoutState& state) {
  if (lastLayoutState_ == state) return false;
  // Must be compared before lastLayoutState_ is overwritten on the next line.
  bool offsetChanged = headerOffset() != state.contentOffset.y;
  lastLayoutState_ = state;
  context().updateLayoutState(tag(), state,
                              properties_.synchronousShadowStateUpdatesEnabled ? LayoutStateCommit::Immediate
                                                                               : LayoutStateCommit::Asynchronous);
  if (offsetChanged) static_cast<PageNativeView&>(*view_).headerOffsetDidChange();
  return true;
}

// Scroll observation ends at once, but the controller is released in a later turn of the main
// queue. The screen may be destroyed before then, so the block checks the weak token before it
// touches any member. Once it has run, controller_ is null, which is why other methods test it.
void PageView::invalidate() {
  sheet_->stopObservingScrollView();
  std::weak_ptr<bool> alive = alive_;
  environment().dispatch.mainQueue()->post([this, alive] {
    if (alive.expired() || !controller_) return;
    controller_->detachScreen();
    if (controller_->presentationController()->delegate() == this) {
      controller_->presentationController()->setDelegate(nullptr);
    }
    controller_.reset();
  });
}

// Only logs. The previous value is kept because callers return or skip the assignment after
// calling this.
void PageView::rejectValue(std::string_view property, const Value& value) {
  log::error(kCategory, "Invalid value " + describe(value) + " for property \"" + std::string(property) +
                            "\"; keeping the previous value");
}

// Marks are set and never cleared here. Sending a value equal to the stored one leaves the trait
// unmarked, while going back to the default by null counts as a change and keeps the mark.
void PageView::markTrait(ScreenTrait trait, bool changed) {
  if (!changed) return;
  switch (trait) {
    case ScreenTrait::StatusBarStyle:
      statusBarStyleSet_ = true;
      break;
    case ScreenTrait::StatusBarAnimation:
      statusBarAnimationSet_ = true;
      break;
    case ScreenTrait::StatusBarHidden:
      statusBarHiddenSet_ = true;
      break;
    case ScreenTrait::Orientation:
      orientationSet_ = true;
      break;
    case ScreenTrait::HomeIndicator:
      homeIndicatorSet_ = true;
      break;
  }
}

// The helpers below share one contract: null restores the default, a value of the wrong type is
// logged and leaves the field alone. Those that return bool report whether the stored value really
// changed, so callers can skip work that a repeated value does not need.
void PageView::applyProperty(std::string_view name, const Value& value) {
  ScreenProperties& p = properties_;
  auto boolean = [&](bool ScreenProperties::*field) -> bool {
    bool next = kDefaults.*field;
    if (value.is_boolean()) {
      next = value.get<bool>();
    } else if (!value.is_null()) {
      rejectValue(name, value);
      return false;
    }
    bool changed = p.*field != next;
    p.*field = next;
    return changed;
  };
  auto integer = [&](int ScreenProperties::*field) {
    if (value.is_number()) {
      // Fractions are cut toward zero: 2.9 becomes 2 and -1.5 becomes -1.
      p.*field = static_cast<int>(std::trunc(value.get<double>()));
    } else if (value.is_null()) {
      p.*field = kDefaults.*field;
    } else {
      rejectValue(name, value);
    }
  };
  auto text = [&](std::string ScreenProperties::*field) -> bool {
    std::string next = kDefaults.*field;
    if (value.is_string()) {
      next = value.get<std::string>();
    } else if (!value.is_null()) {
      rejectValue(name, value);
      return false;
    }
    bool changed = p.*field != next;
    p.*field = std::move(next);
    return changed;
  };
  auto enumeration = [&](auto ScreenProperties::*field, auto parse) -> bool {
    using E = std::remove_reference_t<decltype(p.*field)>;
    E next = kDefaults.*field;
    if (!value.is_null()) {
      // A value that is not a string and a string the parser does not know both end up as an empty
      // optional, and so are rejected the same way.
      std::optional<E> parsed = value.is_string() ? parse(value.get<std::string>()) : std::nullopt;
      if (!parsed) {
        rejectValue(name, value);
        return false;
      }
      next = *parsed;
    }
    bool changed = p.*field != next;
    p.*field = next;
    return changed;
  };
  // Unlike the other helpers, this one does not keep the previous value on bad input: it logs and
  // falls back to Automatic. Null gives Automatic too, without a log entry.
  auto edgeEffect = [&](ScrollEdgeEffect ScreenProperties::*field) {
    std::optional<ScrollEdgeEffect> parsed =
        value.is_string() ? parseScrollEdgeEffect(value.get<std::string>()) : std::nullopt;
    if (!parsed && !value.is_null()) log::error(kCategory, "Unsupported edge effect " + describe(value) + " for \"" +
                                                               std::string(name) + "\"; using \"automatic\"");
    p.*field = parsed.value_or(ScrollEdgeEffect::Automatic);
  };

  if (name == "activityState") {
    setActivityState(value);
  } else if (name == "screenId") {
    text(&ScreenProperties::screenId);
  } else if (name == "stackPresentation") {
    // The controller is reconfigured only when the parsed value differs from the stored one.
    if (enumeration(&ScreenProperties::stackPresentation, parseStackPresentation)) configurePresentation();
  } else if (name == "stackAnimation") {
    if (enumeration(&ScreenProperties::stackAnimation, parseStackAnimation)) configurePresentation();
  } else if (name == "transitionDuration") {
    integer(&ScreenProperties::transitionDuration);
  } else if (name == "replaceAnimation") {
    enumeration(&ScreenProperties::replaceAnimation, parseReplaceAnimation);
  } else if (name == "swipeDirection") {
    enumeration(&ScreenProperties::swipeDirection, parseSwipeDirection);
  } else if (name == "fullScreenSwipeEnabled") {
    enumeration(&ScreenProperties::fullScreenSwipeEnabled, parseFullScreenSwipe);
  } else if (name == "gestureEnabled") {
    boolean(&ScreenProperties::gestureEnabled);
  } else if (name == "fullScreenSwipeShadowEnabled") {
    boolean(&ScreenProperties::fullScreenSwipeShadowEnabled);
  } else if (name == "customAnimationOnSwipe") {
    boolean(&ScreenProperties::customAnimationOnSwipe);
  } else if (name == "hideKeyboardOnSwipe") {
    boolean(&ScreenProperties::hideKeyboardOnSwipe);
  } else if (name == "preventNativeDismiss") {
    boolean(&ScreenProperties::preventNativeDismiss);
  } else if (name == "gestureResponseDistance") {
    // Starts from a fresh value, so sides that are absent or not numeric return to their defaults
    // instead of keeping earlier numbers. After {"start": 20, "top": 10}, sending {"start": 50}
    // gives start 50 and the default top.
    GestureResponseDistance distance;
    if (value.is_object()) {
      auto side = [&](const char* key, double& out) {
        if (auto found = value.find(key); found != value.end() && found->is_number()) out = found->get<double>();
      };
      side("start", distance.start);
      side("end", distance.end);
      side("top", distance.top);
      side("bottom", distance.bottom);
    } else if (!value.is_null()) {
      rejectValue(name, value);
      return;
    }
    p.gestureResponseDistance = distance;
  } else if (name == "statusBarStyle") {
    markTrait(ScreenTrait::StatusBarStyle, text(&ScreenProperties::statusBarStyle));
    applyStatusBarProperty();
  } else if (name == "statusBarAnimation") {
    markTrait(ScreenTrait::StatusBarAnimation, text(&ScreenProperties::statusBarAnimation));
    applyStatusBarProperty();
  } else if (name == "statusBarHidden") {
    markTrait(ScreenTrait::StatusBarHidden, boolean(&ScreenProperties::statusBarHidden));
    applyStatusBarProperty();
    // With the navigation bar hidden, a pushed screen reports its header height again, as no bar
    // is there to account for the change. Modals are left out.
    if (!isModal() && controller_) {
      if (auto* navigation = controller_->navigationController(); navigation && navigation->isNavigationBarHidden()) {
        sendHeaderHeight(controller_->headerHeight());
      }
    }
  } else if (name == "screenOrientation") {
    markTrait(ScreenTrait::Orientation, text(&ScreenProperties::screenOrientation));
    // Without a window the value is only stored; there is nothing to turn yet.
    if (UIWindow* w = window()) enforceOrientation(environment(), *w);
  } else if (name == "homeIndicatorHidden") {
    markTrait(ScreenTrait::HomeIndicator, boolean(&ScreenProperties::homeIndicatorHidden));
    if (UIWindow* w = window()) updateHomeIndicator(*w);
  } else if (name == "sheetAllowedDetents") {
    std::vector<double> detents;
    if (value.is_array()) {
      for (const auto& entry : value) {
        // Entries that are not numbers are dropped without a log, which shifts the later ones:
        // [0.5, "x", 1] becomes [0.5, 1]. Null yields an empty list.
        if (entry.is_number()) detents.push_back(entry.get<double>());
      }
    } else if (!value.is_null()) {
      rejectValue(name, value);
      return;
    }
    p.sheetAllowedDetents = std::move(detents);
  } else if (name == "sheetLargestUndimmedDetent") {
    integer(&ScreenProperties::sheetLargestUndimmedDetent);
  } else if (name == "sheetInitialDetent") {
    integer(&ScreenProperties::sheetInitialDetent);
  } else if (name == "sheetGrabberVisible") {
    boolean(&ScreenProperties::sheetGrabberVisible);
  } else if (name == "sheetCornerRadius") {
    if (value.is_number()) {
      p.sheetCornerRadius = value.get<double>();
    } else if (value.is_null()) {
      p.sheetCornerRadius = kDefaults.sheetCornerRadius;
    } else {
      rejectValue(name, value);
    }
  } else if (name == "sheetExpandsWhenScrolledToEdge") {
    boolean(&ScreenProperties::sheetExpandsWhenScrolledToEdge);
  } else if (name == "bottomScrollEdgeEffect") {
    edgeEffect(&ScreenProperties::bottomScrollEdgeEffect);
  } else if (name == "leftScrollEdgeEffect") {
    edgeEffect(&ScreenProperties::leftScrollEdgeEffect);
  } else if (name == "rightScrollEdgeEffect") {
    edgeEffect(&ScreenProperties::rightScrollEdgeEffect);
  } else if (name == "topScrollEdgeEffect") {
    edgeEffect(&ScreenProperties::topScrollEdgeEffect);
  } else if (name == "synchronousShadowStateUpdatesEnabled") {
    boolean(&ScreenProperties::synchronousShadowStateUpdatesEnabled);
  } else if (name == "ios26AllowInteractionsDuringTransition") {
    boolean(&ScreenProperties::ios26AllowInteractionsDuringTransition);
  }
  // The remaining properties of the table ("sheetElevation", colours, translucency...)
  // are accepted and have no effect on iOS.
}

// Accepts 0, 1 and 2 after cutting fractions, so 1.7 counts as 1. Only records the change;
// propsDidUpdate passes it to the parent.
void PageView::setActivityState(const Value& value) {
  // Null keeps the current state here, unlike the other properties, where it restores the default.
  if (value.is_null()) return;
  if (!value.is_number()) {
    rejectValue("activityState", value);
    return;
  }
  int state = static_cast<int>(std::trunc(value.get<double>()));
  // Tested before the range check, so -1 is ignored silently while -2 or 3 is logged as invalid.
  if (state == -1 || state == activityState_) return;
  if (state < 0 || state > 2) {
    rejectValue("activityState", value);
    return;
  }
  // Going back inside a stack is logged but still stored, and the stack is still told to
  // reconcile.
  if (state < activityState_ && stack()) {
    log::error(kCategory, "[PageView " + std::to_string(tag()) + "] activityState went back from " +
                              std::to_string(activityState_) + " to " + std::to_string(state) +
                              "; in a native stack it only moves forward");
  }
  activityState_ = state;
  activityChanged_ = true;
}

void PageView::propsDidUpdate(const std::vector<std::string>& /*changed*/) {
  // The interaction manager is shared, so this setting reaches beyond the screen: the value of the
  // screen updated last is the one in force.
  InteractionManager::shared().setEnabled(!properties_.ios26AllowInteractionsDuringTransition);
  // The sheet is configured here and not per property, so one call covers detents, grabber, corner
  // radius and the rest together.
  if (properties_.stackPresentation == StackPresentation::FormSheet) sheet_->configure();
  if (!activityChanged_) return;
  // Cleared before the parent is called, so an update that arrives while the parent reconciles
  // does not report the same change twice.
  activityChanged_ = false;
  if (auto* stackView = stack()) {
    stackView->childActivityStateChanged();
  } else if (auto* container = dynamic_cast<PageContainerView*>(parent_)) {
    container->childrenDidChange();
  }
}

// Styles are set for pushed screens too, but the delegate and page sizing only for modals.
void PageView::configurePresentation() {
  if (!controller_) return;
  // The style goes in before the presentation controller is asked for, since UIKit picks the kind
  // of that controller from the style.
  controller_->setModalPresentationStyle(modalPresentationStyleFor(properties_.stackPresentation));
  controller_->setModalTransitionStyle(modalTransitionStyleFor(properties_.stackAnimation));
  if (!isModal()) return;
  UIPresentationController* presentation = controller_->presentationController();
  presentation->setDelegate(this);
  if (properties_.stackPresentation == StackPresentation::Modal && environment().device.systemVersionAtLeast(18)) {
    presentation->prefersPageSizing = true;
  }
}

// The configuration check runs even without a window; the visible update waits until the screen is
// in one.
void PageView::applyStatusBarProperty() {
  checkStatusBarAppearanceKey(environment());
  if (UIWindow* w = window()) updateStatusBarAppearance(*w);
}

// Both conditions must hold: preventNativeDismiss and a disabled gesture each refuse the dismissal
// on their own.
bool PageView::presentationControllerShouldDismiss(UIPresentationController&) {
  return !properties_.preventNativeDismiss && properties_.gestureEnabled;
}

// UIKit calls this when a dismissal gesture was refused. Interactions are released because no
// dismissal will follow to do so. If only gestureEnabled refused it, the script gets gestureCancel
// alone; with preventNativeDismiss it also gets nativeDismissCancelled with a count of 1.
void PageView::presentationControllerDidAttemptToDismiss(UIPresentationController&) {
  InteractionManager::shared().releaseInteractions();
  sendEvent("gestureCancel");
  if (properties_.preventNativeDismiss) sendDismissCount("nativeDismissCancelled", 1);
}

// Called by UIKit for a dismissal made by the user, not for one made in code. Interactions are
// released first, even when the controller is already gone.
void PageView::presentationControllerDidDismiss(UIPresentationController&) {
  InteractionManager::shared().releaseInteractions();
  if (!controller_) return;
  // Set before the stack is told, so the stack finds the controller already marked while it
  // handles the dismissal.
  controller_->setRemovedFromParent(true);
  if (auto* stackView = stack()) stackView->userDismissedModal(*controller_);
}

void PageView::sheetPresentationControllerDidChangeSelectedDetentIdentifier(UIPresentationController& sheet) {
  sheet_->detentDidChange(sheet);
}

ModalPageView::ModalPageView(ComponentContext& context, int tag) : PageView(context, tag, "ModalPageView") {}

// Posts the new style as "dark" or "light"; any style other than Dark, unspecified included, is
// sent as "light". Only full-screen modals do this.
void ModalPageView::userInterfaceStyleDidChange(UIUserInterfaceStyle style) {
  if (properties().stackPresentation != StackPresentation::FullScreenModal) return;
  // Without an application object (tests, early start) the screen counts as shown.
  UIApplication* application = UIApplication::shared();
  // In the background iOS switches the appearance back and forth to take its app switcher
  // snapshots; passing those changes on would make the script application flip its theme.
  if (application && application->applicationState() == UIApplicationState::Background) return;
  Value traits = Value::object();
  traits["userInterfaceStyle"] = style == UIUserInterfaceStyle::Dark ? "dark" : "light";
  environment().notificationCenter.post(kUserInterfaceStyleDidChangeNotification, Value{{"traits", std::move(traits)}});
}

}  // namespace zol
