/*
 * Registers the two accessory component classes with the script class registry.
 */
#include "screens/tab_accessory_view.h"

#include "platform/script/class_registry.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(TabAccessoryView, false);
ZOL_REGISTER_VIEW_CLASS(TabAccessoryContentView, false);

}  // namespace zol
