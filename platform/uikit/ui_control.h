#pragma once
// UIControl: a view that sends its actions when the user activates it (touch up
// inside). Main thread only. Actions run in the order added.

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/ui_view.h"

namespace zol {

class UIControl : public UIView {
 public:
  using Action = std::function<void(UIControl&)>;
  using UIView::UIView;

  std::string className() const override { return "UIControl"; }
  void addAction(Action action) { actions_.push_back(std::move(action)); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  void sendActions();
  // A tap: sends the actions when the control is enabled, visible and interactive.
  bool accessibilityActivate() override;

 private:
  std::vector<Action> actions_;
  bool enabled_ = true;
};

// UIButton: a control with a title.
class UIButton : public UIControl {
 public:
  using UIControl::UIControl;
  std::string className() const override { return "UIButton"; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  Value describeDetails() const override;

 private:
  std::string title_;
};

}  // namespace zol
