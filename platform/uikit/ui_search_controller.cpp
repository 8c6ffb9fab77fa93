/*
 * Ties the search bar's editing to its controller's active state and reports user actions to the
 * delegate. Starting to edit activates the controller, and deactivating it ends editing, but
 * activating it directly does not focus the field.
 */
#include "platform/uikit/ui_search_controller.h"

namespace zol {

UISearchBar::UISearchBar() : field_(std::make_shared<UISearchTextField>()) { addSubview(field_); }

Value UISearchBar::describeDetails() const {
  Value details = Value::object();
  details["text"] = text_;
  details["placeholder"] = placeholder;
  details["editing"] = field_->isFirstResponder();
  details["showsCancelButton"] = showsCancelButton_;
  return details;
}

void UISearchBar::focus() {
  if (field_->isFirstResponder()) return;
  if (!field_->becomeFirstResponder()) return;
  // Activated before the delegate call, so the delegate already finds the controller active and
  // the cancel button updated.
  if (controller_ && !controller_->isActive()) controller_->setActive(true);
  if (delegate_) delegate_->searchBarTextDidBeginEditing(*this);
}

void UISearchBar::blur() {
  if (!field_->isFirstResponder()) return;
  field_->resignFirstResponder();
  if (delegate_) delegate_->searchBarTextDidEndEditing(*this);
}

void UISearchBar::typeText(std::string text) {
  focus();
  text_ += text;
  if (delegate_) delegate_->searchBarTextDidChange(*this, text_);
}

bool UISearchBar::tapSearchButton() {
  if (!field_->isFirstResponder()) return false;
  if (delegate_) delegate_->searchBarSearchButtonClicked(*this);
  return true;
}

bool UISearchBar::tapCancelButton() {
  if (!showsCancelButton_) return false;
  if (delegate_) delegate_->searchBarCancelButtonClicked(*this);
  // The search controller ends its presentation on cancel, as in UIKit.
  if (controller_) controller_->setActive(false);
  return true;
}

UISearchController::UISearchController() : bar_(std::make_shared<UISearchBar>()) { bar_->controller_ = this; }

// The bar is shared and may outlive its controller, so the plain back pointer must be cleared.
UISearchController::~UISearchController() { bar_->controller_ = nullptr; }

void UISearchController::setActive(bool active) {
  if (active_ == active) return;
  // Stored before blur(), whose delegate call may set the same state again; that nested call then
  // returns at once.
  active_ = active;
  if (automaticallyShowsCancelButton) bar_->setShowsCancelButton(active, true);
  if (!active) bar_->blur();
}

}  // namespace zol
