#pragma once
// UINavigationItem: what the navigation bar shows for one controller.

#include <string>

namespace zol {

struct UINavigationItem {
  std::string title;
  bool hidesBackButton = false;
};

}  // namespace zol
