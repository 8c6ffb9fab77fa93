/*
 * Connects the script's component tree to the native tab bar controller. Property changes and
 * child mounts mostly just record what is wanted; a single posted main-queue task then attaches
 * the controller if needed, hands over a changed tab list and runs the container update. In the
 * other direction the controller reports each selection outcome through the observer methods,
 * which turn it into an event payload. The posted task and the controller both refer to this
 * object by raw pointer, so the liveness token and the observer registration have to be kept in
 * step with its lifetime.
 */
#include "screens/tab_bar_host_view.h"

#include <algorithm>
#include <functional>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_window.h"
#include "screens/script_values.h"
#include "screens/tab_accessory_view.h"
#include "screens/tab_page_controller.h"
#include "screens/tab_page_view.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(TabBarHostView, false);

namespace {
constexpr std::string_view kComponent = "TabBarHostView";

// The host's backing view. It reports entering a window, and sizes only those subviews that belong
// to a view controller to its full bounds, so the tab bar controller's view follows the host while
// other subviews keep their frames.
class TabHostUIView : public UIView {
 public:
  explicit TabHostUIView(std::function<void()> onWindow) : onWindow_(std::move(onWindow)) {}
  std::string className() const override { return "TabBarHostView"; }
  void didMoveToWindow() override {
    if (window() && onWindow_) onWindow_();
  }
  void layoutSubviews() override {
    for (auto& subview : subviews()) {
      if (subview->viewController()) subview->setFrame(bounds());
    }
  }

 private:
  std::function<void()> onWindow_;
};

bool isAccessory(ComponentView& child) { return dynamic_cast<TabAccessoryView*>(&child) != nullptr; }

// The state part shared by all four events. No state, or a state without a key, gives an empty
// key; no state also gives provenance 0.
Value stateFields(const std::optional<TabSelectionState>& state) {
  return Value{{"selectedScreenKey", state && state->selectedScreenKey ? *state->selectedScreenKey : std::string()},
               {"provenance", state ? state->provenance : 0}};
}
}  // namespace

TabBarHostView::TabBarHostView(ComponentContext& context, int tag)
    : ComponentView(context, tag), controller_(std::make_shared<TabHostController>()) {
  // Entering a window attaches the controller at once, without waiting for the next transaction.
  view_ = std::make_shared<TabHostUIView>([this] { attach(); });
  view_->setTag(tag);
  controller_->addObserver(this);
}

// The controller keeps a raw observer pointer and can outlive this object, because the task posted
// by invalidate() shares its ownership.
TabBarHostView::~TabBarHostView() { controller_->removeObserver(this); }

// Can be called repeatedly: it returns early once the controller has a parent. The search starts
// at the superview and takes the nearest ancestor with a view controller, then falls back to the
// window's root controller. With neither, nothing happens and a later call tries again.
void TabBarHostView::attach() {
  if (controller_->parentViewController()) return;
  UIViewController* parent = nullptr;
  for (UIView* ancestor = view_->superview(); ancestor && !parent; ancestor = ancestor->superview()) {
    parent = ancestor->viewController();
  }
  if (!parent) {
    if (UIWindow* window = view_->window()) parent = window->rootViewController();
  }
  if (!parent) return;
  // UIKit's containment order: add the child controller, then its view, and only then tell it that
  // it has moved.
  parent->addChildViewController(controller_);
  controller_->view().setFrame(view_->bounds());
  view_->addSubview(controller_->viewPointer());
  controller_->didMoveToParentViewController(parent);
}

void TabBarHostView::applyProperty(std::string_view name, const Value& value) {
  if (name == "navStateRequest") {
    std::string key = stringOr(member(value, "selectedScreenKey"));
    auto base = static_cast<std::int32_t>(numberOr(member(value, "baseProvenance"), 0));
    std::pair<std::string, std::int32_t> request{key, base};
    // An unchanged request is not submitted again, so re-sending the same property cannot undo a
    // tab the user has picked since. A new baseProvenance with the same key does count as a new
    // request. The initial {"", 0} means that a first request with those values is dropped too.
    if (lastRequest_ == request) return;
    lastRequest_ = request;
    // This only fills the controller's pending slot; the request is applied by the container
    // update that propsDidUpdate() schedules.
    controller_->setPendingRequest(TabSelectionRequest{key.empty() ? std::nullopt : std::optional(key), base,
                                                       TabActionOrigin::ScriptRequest});
  } else if (name == "rejectStaleNavStateUpdates") {
    controller_->setRejectStaleRequests(boolOr(value, false));
  } else if (name == "tabBarHidden") {
    controller_->setTabBarHidden(boolOr(value, false), false);
  } else if (name == "nativeContainerBackgroundColor") {
    controller_->setBackgroundColor(colorFromValue(value));
  } else if (name == "colorScheme") {
    if (auto index = enumerationIndex(kComponent, name, value, {"inherit", "light", "dark"}, 0)) {
      // The cast needs the names in the order of the enum's values: "inherit" is 0, "light" 1 and
      // "dark" 2.
      controller_->setOverrideUserInterfaceStyle(static_cast<UIUserInterfaceStyle>(*index));
    }
  } else if (name == "layoutDirection") {
    if (auto index = enumerationIndex(kComponent, name, value, {"inherit", "ltr", "rtl"}, 0)) {
      controller_->setLayoutDirection(static_cast<UISemanticContentAttribute>(*index),
                                      context().environment().device.systemVersionAtLeast(17));
    }
  } else if (name == "tabBarTintColor") {
    controller_->setTabBarTintColor(colorFromValue(value));
    // The controller merely stores the tint, so the flag asks for an appearance update once the
    // whole batch of properties is in.
    tintChanged_ = true;
  } else if (name == "tabBarMinimizeBehavior") {
    if (value.is_string() && value != "automatic") log::warning(std::string(kComponent), "tabBarMinimizeBehavior is supported for iOS >= 26");
  } else if (name == "tabBarControllerMode") {
    if (value.is_string() && value != "automatic" && !context().environment().device.systemVersionAtLeast(18)) {
      log::warning(std::string(kComponent), "tabBarControllerMode is supported for iOS >= 18");
    }
  }
}

void TabBarHostView::propsDidUpdate(const std::vector<std::string>&) {
  if (tintChanged_) controller_->setNeedsAppearanceUpdate();
  tintChanged_ = false;
  scheduleTransactionEnd();
}

void TabBarHostView::mountChild(ComponentView& child, std::size_t index) {
  // An index past the end is clamped: index 5 with two children appends. The list does not own the
  // children.
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), &child);
  if (auto* tab = dynamic_cast<TabPageView*>(&child)) tab->setHost(this);
  (isAccessory(child) ? accessoryModified_ : tabListModified_) = true;
  scheduleTransactionEnd();
}

// Finds the child by pointer and ignores the index. A child that is not in the list changes
// nothing and schedules nothing.
void TabBarHostView::unmountChild(ComponentView& child, std::size_t) {
  auto found = std::find(children_.begin(), children_.end(), &child);
  if (found == children_.end()) return;
  children_.erase(found);
  if (auto* tab = dynamic_cast<TabPageView*>(&child)) tab->setHost(nullptr);
  (isAccessory(child) ? accessoryModified_ : tabListModified_) = true;
  scheduleTransactionEnd();
}

void TabBarHostView::scheduleTransactionEnd() {
  // The view layer applies a transaction within one main-queue turn: the update
  // posted by its first change runs once everything in it has mounted.
  if (transactionScheduled_) return;
  transactionScheduled_ = true;
  // The task captures a raw this. The token expires when this object is destroyed or invalidate()
  // replaces it, and the task then returns before touching any member.
  std::weak_ptr<bool> alive = alive_;
  context().environment().dispatch.mainQueue()->post([this, alive] {
    if (alive.expired()) return;
    // Cleared before the update runs, so that a change made during the update schedules another
    // one.
    transactionScheduled_ = false;
    didMountTransaction();
  });
}

void TabBarHostView::didMountTransaction() {
  if (view_->window()) attach();
  if (tabListModified_ || accessoryModified_) {
    // An accessory change alone rebuilds accessory_ but does not hand the controller a new tab
    // list.
    bool tabsChanged = tabListModified_;
    tabListModified_ = false;
    accessoryModified_ = false;
    accessory_ = nullptr;
    std::vector<std::shared_ptr<TabPageController>> tabs;
    for (ComponentView* child : children_) {
      if (auto* tab = dynamic_cast<TabPageView*>(child)) {
        tabs.push_back(tab->controllerPointer());
      } else if (isAccessory(*child)) {
        accessory_ = child;
      } else {
        // The child stays in children_, so the mounting indexes of its siblings remain valid.
        log::error(std::string(kComponent), "A " + child->view().className() + " (tag " + std::to_string(child->tag()) +
                                                ") cannot be a tab; it takes no part in the tab list");
      }
    }
    if (tabsChanged) controller_->childrenChanged(std::move(tabs));
  }
  // Runs even when no child has changed, since a pending request or appearance update may be
  // waiting.
  controller_->runContainerUpdate();
}

void TabBarHostView::invalidate() {
  // Replacing the token expires the old one, which cancels an update that is already posted.
  alive_ = std::make_shared<bool>(true);
  // Torn down on the next main-queue turn.
  context().environment().dispatch.mainQueue()->post([controller = controller_] { controller->tearDown(); });
}

void TabBarHostView::stateUpdated(const TabSelectionState& state, const TabSelectionContext& selection) {
  Value payload = stateFields(state);
  payload["isRepeated"] = selection.isRepeated;
  payload["hasTriggeredSpecialEffect"] = selection.hasTriggeredSpecialEffect;
  payload["actionOrigin"] = actionOriginName(selection.origin);
  emitEvent("tabSelected", std::move(payload));
}

void TabBarHostView::requestRejected(const TabSelectionRequest& request, const std::optional<TabSelectionState>& state,
                                     TabRejectionReason reason) {
  Value payload = stateFields(state);
  payload["rejectedScreenKey"] = request.selectedScreenKey.value_or("");
  payload["rejectedBaseProvenance"] = request.baseProvenance;
  payload["rejectionReason"] = rejectionReasonName(reason);
  emitEvent("tabSelectionRejected", std::move(payload));
}

// The state sent is the one still in force, because a refused selection does not advance it.
void TabBarHostView::selectionPrevented(const std::string& preventedKey, const std::optional<TabSelectionState>& state) {
  Value payload = stateFields(state);
  payload["preventedScreenKey"] = preventedKey;
  emitEvent("tabSelectionPrevented", std::move(payload));
}

void TabBarHostView::moreTabSelected(const std::optional<TabSelectionState>& state) {
  emitEvent("moreTabSelected", stateFields(state));
}

}  // namespace zol
