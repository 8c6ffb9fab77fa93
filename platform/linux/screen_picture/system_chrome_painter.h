#pragma once
// The system's own drawing over the window: the status bar (time, signal, battery) in
// the style the window's controllers ask for, and the home indicator.

#include "platform/picture_canvas.h"
#include "platform/uikit/geometry.h"

namespace zol {
class UIWindow;
}

namespace zol::picture {

// The status bar's height for a window: its top safe-area inset, at least 20 points.
double statusBarHeight(const UIWindow& window);
// The battery's solid fill in a status bar `width` points wide and `height` high.
Rect batteryFillRect(double width, double height);
// The home indicator of a screen of `size`.
Rect homeIndicatorRect(Size size);

// Draws both over the window's content, in points.
void paintSystemChrome(PictureCanvas& canvas, const UIWindow& window);

}  // namespace zol::picture
