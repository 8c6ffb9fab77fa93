#pragma once
// BackBarButton: the back item a header gives the screen below it; it can refuse the
// long-press history menu. Main thread only.

#include <string>

#include "platform/uikit/ui_bar_button_item.h"

namespace zol {

class BackBarButton : public UIBarButtonItem {
 public:
  BackBarButton(std::string backTitle, bool menuEnabled) : menuEnabled_(menuEnabled) { title = std::move(backTitle); }
  bool isMenuEnabled() const { return menuEnabled_; }

 private:
  bool menuEnabled_;
};

}  // namespace zol
