#pragma once
// UIRefreshControl: the spinner a pull past a scroll view's top starts. Its actions
// (value changed) run when a pull begins refreshing. Main thread only.

#include <optional>
#include <string>

#include "platform/uikit/ui_control.h"

namespace zol {

class UIRefreshControl : public UIControl {
 public:
  using UIControl::UIControl;
  std::string className() const override { return "UIRefreshControl"; }
  Value describeDetails() const override;

  bool isRefreshing() const { return refreshing_; }
  void beginRefreshing() { refreshing_ = true; }
  void endRefreshing() { refreshing_ = false; }
  // How many pulls have started refreshing, for describe and tests.
  int pullCount() const { return pullCount_; }
  // A pull released past the threshold: starts refreshing and sends the actions.
  void pulled();

  // None: the system's tint.
  const std::optional<std::string>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<std::string> color) { tintColor_ = std::move(color); }

 private:
  bool refreshing_ = false;
  int pullCount_ = 0;
  std::optional<std::string> tintColor_;
};

}  // namespace zol
