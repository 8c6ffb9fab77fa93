// Device control for headers and tabs: tapBarButton, chooseMenuItem, search and
// selectTab, acting on what the window shows on top.

#include <string>

#include "platform/device_control.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_window.h"
#include "screens/tab_host_controller.h"

namespace zol {

namespace {
// Callers pass the error on as their reply, prefixed with the command's name. The returned pointer
// does not own the window, so it must not be kept beyond the handling of the command.
Expected<UIWindow*> windowOf(ControlContext& context, std::string_view command) {
  auto window = context.application.delegate().window();
  if (!window) return controlError(std::string(command) + ": the application has no window");
  return window.get();
}

// Follows what is shown from `controller` down (top of stacks, selected tabs, last
// children) and calls `visit` at each step, deepest last.
template <typename Visit>
void walkShown(UIViewController* controller, Visit&& visit) {
  // Ends at an empty stack, a tab controller without a selection or a controller without children.
  // Containers are tested before the general case because their shown controller need not be their
  // last child.
  while (controller) {
    visit(*controller);
    if (auto* navigation = dynamic_cast<UINavigationController*>(controller)) {
      controller = navigation->topViewController();
    } else if (auto* tabs = dynamic_cast<UITabBarController*>(controller)) {
      controller = tabs->selectedViewController();
    } else {
      controller = controller->childViewControllers().empty() ? nullptr : controller->childViewControllers().back().get();
    }
  }
}

// The walk starts at the topmost presented controller, so a bar beneath a modal is not found.
// Later matches overwrite earlier ones and hidden bars are passed over: if an outer stack shows
// its bar and a nested one hides it, the outer stack is returned.
UINavigationController* visibleNavigation(UIWindow& window) {
  UINavigationController* found = nullptr;
  walkShown(window.topPresentedViewController(), [&](UIViewController& c) {
    if (auto* navigation = dynamic_cast<UINavigationController*>(&c); navigation && !navigation->isNavigationBarHidden()) {
      found = navigation;
    }
  });
  return found;
}

// Returns the innermost match. A tab controller of another type is walked through but not chosen.
TabHostController* visibleTabs(UIWindow& window) {
  TabHostController* found = nullptr;
  walkShown(window.topPresentedViewController(), [&](UIViewController& c) {
    if (auto* tabs = dynamic_cast<TabHostController*>(&c)) found = tabs;
  });
  return found;
}

// A missing key and a value of another type both give an empty string, which the callers treat as
// an invalid parameter.
std::string requiredString(const Value& command, const char* key) {
  auto found = command.find(key);
  return found != command.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void handleTapBarButton(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "tapBarButton");
  if (!window) return reply(unexpected(window.error()));
  std::string id = requiredString(command, "buttonId");
  if (id.empty()) return reply(controlError("tapBarButton: \"buttonId\" must be a non-empty string"));
  UINavigationController* navigation = visibleNavigation(**window);
  // A navigation controller with an empty stack is answered like a missing bar.
  UIViewController* top = navigation ? navigation->topViewController() : nullptr;
  if (!top) return reply(controlError("tapBarButton: no navigation bar is shown"));
  UINavigationBar& bar = navigation->navigationBar();
  // The left side is searched before the right, and the first button with the id decides. If that
  // one is disabled the command fails, even if another with the same id follows.
  for (const auto* side : {&bar.leftItems(), &bar.rightItems()}) {
    for (const auto& item : *side) {
      if (!item || item->buttonIdentifier != id) continue;
      if (!item->enabled) return reply(controlError("tapBarButton: button \"" + id + "\" is disabled"));
      // The press handler may change the bar's items, so the loop is left right after the tap. The
      // answer uses the local `id` and not the item.
      item->tap();
      return reply(Value{{"tapped", id}});
    }
  }
  reply(controlError("tapBarButton: no bar button \"" + id + "\" in the navigation bar shown"));
}

void handleChooseMenuItem(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "chooseMenuItem");
  if (!window) return reply(unexpected(window.error()));
  std::string id = requiredString(command, "menuId");
  if (id.empty()) return reply(controlError("chooseMenuItem: \"menuId\" must be a non-empty string"));
  UINavigationController* navigation = visibleNavigation(**window);
  if (!navigation) return reply(controlError("chooseMenuItem: no navigation bar is shown"));
  UINavigationBar& bar = navigation->navigationBar();
  for (const auto* side : {&bar.leftItems(), &bar.rightItems()}) {
    for (const auto& item : *side) {
      if (!item || !item->menu) continue;
      // Buttons without a menu were skipped above; a menu without this id lets the search go on to
      // the next button.
      UIAction* action = item->menu->findAction(id);
      if (!action) continue;
      bool keepsOpen = false;
      // choose fills in `keepsOpen` and returns false for an entry that cannot be picked. That
      // ends the command, without a look at later menus.
      if (!UIMenu::choose(*action, keepsOpen)) {
        return reply(controlError("chooseMenuItem: menu item \"" + id + "\" is disabled or hidden"));
      }
      // The menu stays open only where the system honours it (iOS 16 and later).
      keepsOpen = keepsOpen && context.application.environment().device.systemVersionAtLeast(16);
      return reply(Value{{"chosen", id}, {"menuOpen", keepsOpen}});
    }
  }
  reply(controlError("chooseMenuItem: no menu item \"" + id + "\" in the navigation bar shown"));
}

void handleSearch(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "search");
  if (!window) return reply(unexpected(window.error()));
  UINavigationController* navigation = visibleNavigation(**window);
  UIViewController* top = navigation ? navigation->topViewController() : nullptr;
  // The search controller comes from the top screen's navigation item, so a search bar on a screen
  // further down the stack is not reached.
  auto controller = top ? top->navigationItem().searchController : nullptr;
  if (!controller) return reply(controlError("search: the screen shown has no search bar"));
  UISearchBar& bar = controller->searchBar();
  std::string action = requiredString(command, "action");
  if (action == "focus") {
    bar.beginEditing();
  } else if (action == "type") {
    auto text = command.find("text");
    // "text" must be a string but may be empty, so its type is checked here and requiredString,
    // which cannot tell the two apart, is not used.
    if (text == command.end() || !text->is_string()) return reply(controlError("search: \"type\" needs \"text\""));
    bar.typeText(text->get<std::string>());
  } else if (action == "submit") {
    // Submitting and cancelling can fail in the bar's current state, and the result tells whether
    // the tap took place.
    if (!bar.tapSearchButton()) return reply(controlError("search: the search field is not being edited"));
  } else if (action == "cancel") {
    if (!bar.tapCancelButton()) return reply(controlError("search: no cancel button is shown"));
  } else {
    return reply(controlError("search: \"action\" must be \"focus\", \"type\", \"submit\" or \"cancel\""));
  }
  // Read after the action, so changes made by the bar's delegate during it are included: after a
  // cancel handled by HeaderSearchView the text is empty.
  reply(Value{{"text", bar.text()}, {"editing", bar.isEditing()}});
}

void handleSelectTab(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "selectTab");
  if (!window) return reply(unexpected(window.error()));
  TabHostController* tabs = visibleTabs(**window);
  if (!tabs) return reply(controlError("selectTab: no tab bar is shown"));
  if (tabs->isTabBarHidden()) return reply(controlError("selectTab: the tab bar is hidden"));
  // "moreRow" takes precedence: when it is present, "index" is not read, and a bad row is an error
  // with no fallback to the index.
  if (auto row = command.find("moreRow"); row != command.end()) {
    if (!row->is_number_integer()) return reply(controlError("selectTab: \"moreRow\" must be a row index"));
    UIMoreNavigationController* more = tabs->moreNavigationController();
    if (!more) return reply(controlError("selectTab: the tab bar shows no More list (it has fewer than six tabs or a regular width)"));
    int picked = row->get<int>();
    // With three rows, 0 to 2 pass. The bounds are checked here so that a false result from
    // tapMoreListRow can be reported as the list not being shown.
    if (picked < 0 || picked >= static_cast<int>(more->list().rowTitles().size())) {
      return reply(controlError("selectTab: the More list has no row " + std::to_string(picked)));
    }
    if (!tabs->tapMoreListRow(picked)) return reply(controlError("selectTab: the More list is not shown (tap the More tab first)"));
    return reply(Value{{"moreRow", picked}, {"selectedIndex", tabs->selectedIndex()}});
  }
  auto index = command.find("index");
  // A number with a fraction is refused, not rounded. The range is left to tapTabBarItem, whose
  // false result becomes the error below.
  if (index == command.end() || !index->is_number_integer()) return reply(controlError("selectTab: \"index\" must be a tab index"));
  if (!tabs->tapTabBarItem(index->get<int>())) {
    return reply(controlError("selectTab: no tab at index " + std::to_string(index->get<int>())));
  }
  // Reports the controller's own selection and not the requested index, so the caller sees which
  // tab is selected after the tap.
  reply(Value{{"selectedIndex", tabs->selectedIndex()}});
}
}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(screensTapBarButton, "tapBarButton", "{\"buttonId\": id}: presses a header bar button",
                             handleTapBarButton);
ZOL_REGISTER_CONTROL_COMMAND(screensChooseMenuItem, "chooseMenuItem", "{\"menuId\": id}: picks an entry of a header menu",
                             handleChooseMenuItem);
ZOL_REGISTER_CONTROL_COMMAND(screensSearch, "search",
                             "{\"action\": \"focus\"|\"type\"|\"submit\"|\"cancel\", \"text\": ...}: acts on the visible search bar",
                             handleSearch);
ZOL_REGISTER_CONTROL_COMMAND(screensSelectTab, "selectTab", "{\"index\": n}: taps a tab bar item; {\"moreRow\": n}: picks a row of the More list", handleSelectTab);

}  // namespace zol
