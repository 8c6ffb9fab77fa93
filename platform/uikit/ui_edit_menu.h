#pragma once
// The edit menu of the headless UIKit model: the shared menu controller (before
// iOS 16), the edit-menu interaction (iOS 16 and later), and the one menu the device
// shows at a time, from which a person picks an entry. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/uikit/geometry.h"
#include "platform/value.h"

namespace zol {

class UIView;

// An entry: its title and the action (selector name) it sends.
struct UIMenuItem {
  std::string title;
  std::string action;
  friend bool operator==(const UIMenuItem&, const UIMenuItem&) = default;
};

// A view the edit menu asks which actions it can perform and sends them to.
class UIEditActionResponder {
 public:
  virtual ~UIEditActionResponder() = default;
  virtual bool canPerformAction(std::string_view action) const = 0;
  virtual void performAction(std::string_view action) = 0;
};

// The menu on screen, device-wide: presenting one replaces the previous one.
class UIEditMenuPresentation {
 public:
  enum class Source { MenuController, Interaction, Selection };
  struct Menu {
    Source source = Source::Selection;
    std::vector<UIMenuItem> items;
    Point location;  // in the target's coordinates
    std::weak_ptr<UIView> target;  // a UIEditActionResponder
  };

  static UIEditMenuPresentation& shared();

  const std::optional<Menu>& visible() const { return visible_; }
  void present(Menu menu) { visible_ = std::move(menu); }
  void dismiss() { visible_.reset(); }
  // Dismisses the menu if `target` shows it.
  void dismissFor(const UIView& target);
  // Null, or {"source", "items": [{"title", "action"}], "location": {x, y}}.
  Value describe() const;
  // A person taps the first entry `matches` accepts: the menu goes away and the entry's
  // action is sent to the target. An error when no menu shows, no entry matches, or
  // the target is gone or refuses the action.
  Expected<UIMenuItem> choose(const std::function<bool(const UIMenuItem&)>& matches);

 private:
  UIEditMenuPresentation() = default;
  std::optional<Menu> visible_;
};

// UIMenuController.sharedMenuController (before iOS 16).
class UIMenuController {
 public:
  static UIMenuController& shared();
  const std::vector<UIMenuItem>& menuItems() const { return menuItems_; }
  void setMenuItems(std::vector<UIMenuItem> items) { menuItems_ = std::move(items); }
  // Shows the menu for `target` from `rect`: the items of menuItems the target
  // accepts, in order.
  void showMenu(const std::shared_ptr<UIView>& target, Rect rect);
  void hideMenu();
  bool isMenuVisible() const;

 private:
  UIMenuController() = default;
  std::vector<UIMenuItem> menuItems_;
};

// UIEditMenuInteraction (iOS 16 and later). Its delegate builds the menu for a
// presentation from the system's suggested entries.
class UIEditMenuInteraction {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual std::vector<UIMenuItem> menuForConfiguration(Point location,
                                                         const std::vector<UIMenuItem>& suggestedActions) = 0;
  };
  explicit UIEditMenuInteraction(Delegate* delegate) : delegate_(delegate) {}
  // Presents the menu the delegate builds at `location` in `view`, with `suggested`.
  void presentEditMenu(const std::shared_ptr<UIView>& view, Point location,
                       const std::vector<UIMenuItem>& suggested = {});
  void dismissMenu(const UIView& view) { UIEditMenuPresentation::shared().dismissFor(view); }

 private:
  Delegate* delegate_;
};

}  // namespace zol
