/*
 * Keeps the single edit menu on screen and routes a chosen entry to the view it was shown for.
 * UIMenuController and UIEditMenuInteraction both build a list of entries and store it in the
 * shared UIEditMenuPresentation, so the later one replaces the earlier. The stored source tells
 * them apart, and choose closes the menu before it sends the action.
 */
#include "platform/uikit/ui_edit_menu.h"

#include "platform/uikit/ui_view.h"

namespace zol {

namespace {
const char* sourceName(UIEditMenuPresentation::Source source) {
  switch (source) {
    case UIEditMenuPresentation::Source::MenuController: return "menuController";
    case UIEditMenuPresentation::Source::Interaction: return "interaction";
    case UIEditMenuPresentation::Source::Selection: return "selection";
  }
  return "selection";
}
}  // namespace

UIEditMenuPresentation& UIEditMenuPresentation::shared() {
  static UIEditMenuPresentation presentation;
  return presentation;
}

void UIEditMenuPresentation::dismissFor(const UIView& target) {
  // An expired target locks to null and so never matches; such a menu stays until it is replaced,
  // dismissed or chosen from.
  if (visible_ && visible_->target.lock().get() == &target) visible_.reset();
}

Value UIEditMenuPresentation::describe() const {
  if (!visible_) return nullptr;
  Value items = Value::array();
  for (const auto& item : visible_->items) items.push_back(Value{{"title", item.title}, {"action", item.action}});
  return Value{{"source", sourceName(visible_->source)},
               {"items", std::move(items)},
               {"location", Value{{"x", visible_->location.x}, {"y", visible_->location.y}}}};
}

Expected<UIMenuItem> UIEditMenuPresentation::choose(const std::function<bool(const UIMenuItem&)>& matches) {
  if (!visible_) return unexpected(Error::make("UIKit", 1, "no edit menu is shown"));
  const UIMenuItem* found = nullptr;
  for (const auto& item : visible_->items) {
    if (matches(item)) {
      found = &item;
      break;
    }
  }
  if (!found) return unexpected(Error::make("UIKit", 2, "the edit menu has no such entry"));
  // Copied because found points into the menu that reset destroys.
  UIMenuItem chosen = *found;
  // The locked pointer also keeps the view alive while it performs the action.
  auto target = visible_->target.lock();
  // Closed before the action runs, so a menu the action presents is not wiped. Errors 3 and 4
  // therefore leave no menu, while 1 and 2 change nothing.
  visible_.reset();
  // The cast yields null both for a view that is gone and for one that is not a responder.
  auto* responder = dynamic_cast<UIEditActionResponder*>(target.get());
  if (!responder) return unexpected(Error::make("UIKit", 3, "the edit menu's view is gone"));
  if (!responder->canPerformAction(chosen.action))
    return unexpected(Error::make("UIKit", 4, "the view refuses " + chosen.action));
  responder->performAction(chosen.action);
  return chosen;
}

UIMenuController& UIMenuController::shared() {
  static UIMenuController controller;
  return controller;
}

void UIMenuController::showMenu(const std::shared_ptr<UIView>& target, Rect rect) {
  auto* responder = dynamic_cast<UIEditActionResponder*>(target.get());
  std::vector<UIMenuItem> shown;
  for (const auto& item : menuItems_) {
    // A target that is no responder accepts nothing, and the menu is then presented with no items.
    if (responder && responder->canPerformAction(item.action)) shown.push_back(item);
  }
  UIEditMenuPresentation::shared().present(
      {UIEditMenuPresentation::Source::MenuController, std::move(shown), rect.origin, target});
}

void UIMenuController::hideMenu() {
  auto& presentation = UIEditMenuPresentation::shared();
  // A menu shown by an interaction or a selection is left in place.
  if (isMenuVisible()) presentation.dismiss();
}

bool UIMenuController::isMenuVisible() const {
  const auto& visible = UIEditMenuPresentation::shared().visible();
  return visible && visible->source == UIEditMenuPresentation::Source::MenuController;
}

void UIEditMenuInteraction::presentEditMenu(const std::shared_ptr<UIView>& view, Point location,
                                            const std::vector<UIMenuItem>& suggested) {
  // Entries are not filtered by canPerformAction here; choose asks the view when one is picked.
  std::vector<UIMenuItem> items = delegate_ ? delegate_->menuForConfiguration(location, suggested) : suggested;
  UIEditMenuPresentation::shared().present(
      {UIEditMenuPresentation::Source::Interaction, std::move(items), location, view});
}

}  // namespace zol
