#pragma once
// UIBarButtonItem of the headless UIKit model: a titled or imaged button, a custom
// view, a fixed space, or a button with a menu, placed in a navigation bar. Main
// thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit/ui_menu.h"
#include "platform/uikit/ui_view.h"

namespace zol {

enum class UIBarButtonItemStyle { Plain, Done };
enum class UIControlState { Normal, Highlighted, Disabled, Selected, Focused };

struct UITextAttributes {
  std::optional<UIFont> font;
  std::optional<UIColor> foregroundColor;
};

class UIBarButtonItem {
 public:
  UIBarButtonItem() = default;
  virtual ~UIBarButtonItem() = default;
  UIBarButtonItem(const UIBarButtonItem&) = delete;
  UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

  static std::shared_ptr<UIBarButtonItem> withCustomView(std::shared_ptr<UIView> view);
  static std::shared_ptr<UIBarButtonItem> fixedSpace(double width);

  std::string title;
  UIImagePointer image;
  UIBarButtonItemStyle style = UIBarButtonItemStyle::Plain;
  std::optional<UIColor> tintColor;
  bool selected = false;
  bool enabled = true;
  double width = 0;
  bool changesSelectionAsPrimaryAction = false;
  std::string accessibilityLabel;
  std::string accessibilityHint;
  std::shared_ptr<UIMenu> menu;
  std::shared_ptr<UIView> customView;
  bool isFixedSpace = false;
  // The script application's identifier of the button (empty: none).
  std::string buttonIdentifier;
  // The primary action (target/action); a button with only a menu opens the menu.
  std::function<void(UIBarButtonItem&)> primaryAction;
  std::map<UIControlState, UITextAttributes> titleTextAttributes;

  void setTitleTextAttributes(const UITextAttributes& attributes);
  // A tap as the user makes it: false when the item cannot be tapped (disabled, a
  // space, a custom view, or a button without action or menu).
  bool tap();
  Value describe() const;
};

using UIBarButtonItemPointer = std::shared_ptr<UIBarButtonItem>;

}  // namespace zol
