#pragma once
// UISearchController and UISearchBar of the headless UIKit model. The bar's user
// actions (beginEditing, typeText, tapSearchButton, tapCancelButton) drive its
// delegate as UIKit does. Main thread only; the delegate is not owned.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_view.h"

namespace zol {

enum class UITextAutocapitalizationType { None, Words, Sentences, AllCharacters };

class UISearchBar;
class UISearchController;

class UISearchBarDelegate {
 public:
  virtual ~UISearchBarDelegate() = default;
  virtual void searchBarTextDidBeginEditing(UISearchBar&) {}
  virtual void searchBarTextDidEndEditing(UISearchBar&) {}
  virtual void searchBarTextDidChange(UISearchBar&, const std::string& /*text*/) {}
  virtual void searchBarSearchButtonClicked(UISearchBar&) {}
  virtual void searchBarCancelButtonClicked(UISearchBar&) {}
};

// The search text field: first responder while editing.
class UISearchTextField : public UIView {
 public:
  std::string className() const override { return "UISearchTextField"; }
  bool canBecomeFirstResponder() const override { return true; }
  std::optional<UIColor> textColor;
  std::optional<UIColor> backgroundColor;
};

class UISearchBar : public UIView {
 public:
  UISearchBar();
  std::string className() const override { return "UISearchBar"; }
  Value describeDetails() const override;

  UISearchTextField& searchTextField() { return *field_; }
  UISearchBarDelegate* delegate() const { return delegate_; }
  void setDelegate(UISearchBarDelegate* delegate) { delegate_ = delegate; }

  const std::string& text() const { return text_; }
  // Programmatic change: no delegate call, as in UIKit.
  void setText(std::string text) { text_ = std::move(text); }
  std::string placeholder;
  UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::Sentences;
  std::optional<UIColor> tintColor;
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool shows, bool /*animated*/) { showsCancelButton_ = shows; }
  std::string cancelButtonText = "Cancel";
  bool isEditing() const { return field_->isFirstResponder(); }

  // becomeFirstResponder / resignFirstResponder of the text field, with the delegate's
  // did-begin / did-end calls when editing starts or stops.
  void focus();
  void blur();

  // The user's actions.
  void beginEditing() { focus(); }
  void typeText(std::string text);
  // False when the field is not being edited (no keyboard to press on).
  bool tapSearchButton();
  // False when no cancel button is shown.
  bool tapCancelButton();

 private:
  friend class UISearchController;
  std::shared_ptr<UISearchTextField> field_;
  // The owning search controller activates itself when editing begins.
  UISearchController* controller_ = nullptr;
  UISearchBarDelegate* delegate_ = nullptr;
  std::string text_;
  bool showsCancelButton_ = false;
};

class UISearchController {
 public:
  UISearchController();
  ~UISearchController();
  UISearchController(const UISearchController&) = delete;
  UISearchController& operator=(const UISearchController&) = delete;

  UISearchBar& searchBar() { return *bar_; }
  std::shared_ptr<UISearchBar> searchBarPointer() const { return bar_; }
  bool isActive() const { return active_; }
  // Deactivating ends editing and hides the cancel button it showed.
  void setActive(bool active);
  bool obscuresBackgroundDuringPresentation = true;
  bool hidesNavigationBarDuringPresentation = true;
  bool automaticallyShowsCancelButton = true;

 private:
  std::shared_ptr<UISearchBar> bar_;
  bool active_ = false;
};

}  // namespace zol
