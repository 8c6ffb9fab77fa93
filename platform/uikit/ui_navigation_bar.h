#pragma once
// UINavigationBar: the bar of a navigation controller, 44 points high, with a back
// button shown when there is a controller to go back to. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/ui_control.h"
#include "platform/uikit/ui_view.h"

namespace zol {

class UINavigationBar : public UIView {
 public:
  static constexpr double kHeight = 44;

  // `onBack` runs when the back button is tapped.
  explicit UINavigationBar(std::function<void()> onBack);

  std::string className() const override { return "UINavigationBar"; }
  Value describeDetails() const override;

  UIButton& backButton() { return *backButton_; }
  const std::string& title() const { return title_; }
  // Title of the top item; back button shown when `canGoBack`.
  void showItem(std::string title, bool canGoBack);
  void layoutSubviews() override;

 private:
  std::shared_ptr<UIButton> backButton_;
  std::string title_;
};

}  // namespace zol
