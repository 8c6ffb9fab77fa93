#pragma once
// What the sheet device-control commands do, callable without the command registry
// (tests, tools). Main thread only.
//   swipeSheet {"detent": n}: drags the top sheet to its detent n;
//   swipeSheet {"dismiss": true}: drags it down (the screen's dismissal rules apply);
//   tapBackdrop: taps the dimmed area around the top sheet.

#include "platform/expected.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

class UIPresentationController;

Expected<Value> swipeSheet(UIWindow& window, const Value& command);
Expected<Value> tapBackdrop(UIWindow& window);
// A sheet's settings for "describe": detents (identifier and height), the selected
// detent, the largest undimmed detent, grabber and corner radius.
Value describeSheet(const UIPresentationController& sheet);

}  // namespace zol
