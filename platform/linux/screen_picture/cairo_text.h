#pragma once
// Text drawn with Pango on a cairo context, in points of the context's user space.

#include <cairo.h>

#include <string>

#include "platform/picture_canvas.h"

namespace zol::picture {

// One line, centred vertically in `box` and cut with an ellipsis at its width.
void drawTextLine(cairo_t* cr, const std::string& text, const CanvasRect& box, const CanvasTextStyle& style);
// Lines wrapped at the box's width from its top; the height they took.
double drawWrappedText(cairo_t* cr, const std::string& text, const CanvasRect& box, const CanvasTextStyle& style);
// The height drawWrappedText would take, with the context's transform and font options.
double wrappedTextHeight(cairo_t* cr, const std::string& text, double width, const CanvasTextStyle& style);
// The width the text takes on one line.
double textWidth(cairo_t* cr, const std::string& text, const CanvasTextStyle& style);

}  // namespace zol::picture
