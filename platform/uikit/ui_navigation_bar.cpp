#include "platform/uikit/ui_navigation_bar.h"

namespace zol {

UINavigationBar::UINavigationBar(std::function<void()> onBack) : backButton_(std::make_shared<UIButton>()) {
  backButton_->setTitle("Back");
  backButton_->setHidden(true);
  backButton_->addAction([onBack = std::move(onBack)](UIControl&) {
    if (onBack) onBack();
  });
  addSubview(backButton_);
}

Value UINavigationBar::describeDetails() const {
  Value details = Value::object();
  details["title"] = title_;
  details["backButton"] = !backButton_->isHidden();
  return details;
}

void UINavigationBar::showItem(std::string title, bool canGoBack) {
  title_ = std::move(title);
  backButton_->setHidden(!canGoBack);
}

void UINavigationBar::layoutSubviews() { backButton_->setFrame(Rect::make(8, 0, 80, frame().size.height)); }

}  // namespace zol
