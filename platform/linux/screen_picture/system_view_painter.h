#pragma once
// What UIKit's own views draw of themselves: navigation bars (background, title, back
// button, bar button titles), tab bars (items, titles, badges), buttons' titles and
// alerts. Drawn in the view's own coordinates, before its subviews.

#include "platform/linux/screen_picture/system_palette.h"
#include "platform/picture_canvas.h"

namespace zol {
class UIView;
}

namespace zol::picture {

struct PaintContext {
  UIUserInterfaceStyle style = UIUserInterfaceStyle::Light;
};

// False when the view is none of UIKit's own drawing views.
bool paintSystemView(PictureCanvas& canvas, const UIView& view, const PaintContext& context);

}  // namespace zol::picture
