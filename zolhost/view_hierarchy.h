#pragma once
// The window's view tree and view-controller tree as JSON, for the device-control
// "describe" answer. Main thread only.
//   view:       {className, tag, frame: {x, y, width, height}, hidden, [details], subviews: [...]}
//   controller: {className, details, children: [...], presented: controller or null}

#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

Value describeView(const UIView& view);
Value describeViewController(const UIViewController& controller);
// {"window": view tree (plus "key") or null, "viewControllers": controller tree or null}
Value describeWindow(const UIWindow* window);

}  // namespace zol
