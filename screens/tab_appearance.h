#pragma once
// A UITabBarAppearance from the script application's appearance object, starting
// from the system defaults. Pure apart from logging an unknown blur name.

#include "platform/uikit/ui_tab_bar.h"
#include "platform/value.h"

namespace zol {

UITabBarAppearance buildTabBarAppearance(const Value& object);

}  // namespace zol
