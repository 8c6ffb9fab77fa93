#pragma once
// A finger dragging the top screen of the visible stack back, frame by frame on the
// platform clock, as the device-control "swipeBack" does. Main thread only.
//
// The touch goes down at the left edge (the right edge when dragging leftwards: a
// right-to-left layout, or a "slide_from_left" screen that plays its animation on
// swipe), or mid-screen without "edge"; it moves linearly to `to` × the stack's width
// (height for a vertical swipe) over `frames` display frames and is lifted one frame
// later so that the last movement has `velocity` points per second, or cancelled
// ("cancel"). `done` runs once, after the release, with {"began", "finished"}.

#include <functional>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

struct SwipeBackRequest {
  bool edge = true;
  double to = 0.5;
  double velocity = 0;
  int frames = 20;
  bool cancel = false;
};

// Reads the command's fields; a field of the wrong type or out of range is an error.
Expected<SwipeBackRequest> parseSwipeBackRequest(const Value& command);

void performSwipeBack(std::shared_ptr<UIWindow> window, Dispatch& dispatch, const SwipeBackRequest& request,
                      std::function<void(Expected<Value>)> done);

}  // namespace zol
