#pragma once
// What the screens' device-control commands do, callable without the command
// registry (tests, tools). Main thread only.

#include "platform/expected.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

class NavStackController;

// The deepest navigation stack shown under `controller` (following the last child).
NavStackController* visibleStack(UIViewController* controller);

// Activates the view with `tag` (or its nearest ancestor with an action).
Expected<Value> tapView(UIWindow& window, int tag);
// The back button of the top stack; without one, the top modal is swiped down
// (answered {"action": "dismiss"} or {"action": "dismissRefused"}).
Expected<Value> tapBack(UIWindow& window);

}  // namespace zol
