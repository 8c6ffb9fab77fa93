#pragma once
// UIMenu and UIAction of the headless UIKit model. A menu is a tree of elements; an
// action runs its handler when the user chooses it. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/uikit/ui_image.h"
#include "platform/value.h"

namespace zol {

enum class UIMenuElementState { Off, On, Mixed };

struct UIMenuElementAttributes {
  bool disabled = false;
  bool destructive = false;
  bool hidden = false;
  bool keepsMenuPresented = false;
};

struct UIAction {
  std::string identifier;
  std::string title;
  std::string subtitle;
  std::string discoverabilityTitle;
  UIImagePointer image;
  UIMenuElementState state = UIMenuElementState::Off;
  UIMenuElementAttributes attributes;
  std::function<void(UIAction&)> handler;
};

struct UIMenuOptions {
  bool singleSelection = false;
  bool displayAsPalette = false;
  bool displayInline = false;
  bool destructive = false;
};

struct UIMenu;
using UIMenuElement = std::variant<std::shared_ptr<UIAction>, std::shared_ptr<UIMenu>>;

struct UIMenu {
  std::string title;
  UIImagePointer image;
  UIMenuOptions options;
  std::vector<UIMenuElement> children;

  // Depth-first: the action with `identifier`, or null.
  UIAction* findAction(std::string_view identifier);
  // The user picks `action`: false (nothing runs) when it is disabled or hidden.
  // Whether the menu stays open is answered in `keepsOpen`.
  static bool choose(UIAction& action, bool& keepsOpen);
  Value describe() const;
};

}  // namespace zol
