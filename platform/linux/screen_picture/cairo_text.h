#pragma once
// Text drawn with Pango on a cairo context, in points of the context's user space.

#include <cairo.h>

#include <string>

#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_color.h"

namespace zol::picture {

enum class TextAlignment { Leading, Center, Trailing };

struct TextStyle {
  double size = 17;
  int weight = 400;  // CSS weights: 400 regular, 600 semibold, 700 bold
  UIColor color;
  TextAlignment alignment = TextAlignment::Center;
};

// The weight of a UIFont weight name ("bold", "semibold", "600", ...); 400 otherwise.
int fontWeight(const std::string& name);

// One line, centred vertically in `box` and cut with an ellipsis at its width.
void drawTextLine(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style);
// Lines wrapped at the box's width from its top; the height they took.
double drawWrappedText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style);
// The width the text takes on one line.
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style);

}  // namespace zol::picture
