#pragma once
// The UIKit model's values drawn on a PictureCanvas: its colours, rectangles and text
// styles turned into the canvas's plain ones.

#include <string>

#include "platform/picture_canvas.h"
#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_color.h"

namespace zol::picture {

using TextAlignment = CanvasTextAlignment;

struct TextStyle {
  double size = 17;
  int weight = 400;  // CSS weights: 400 regular, 600 semibold, 700 bold
  UIColor color;
  TextAlignment alignment = TextAlignment::Center;
};

// The weight of a UIFont weight name ("bold", "semibold", "600", ...); 400 otherwise.
int fontWeight(const std::string& name);

CanvasColor canvasColor(const UIColor& color);
CanvasRect canvasRect(const Rect& rect);

void fillRect(PictureCanvas& canvas, const Rect& rect, const UIColor& color);
void fillRoundedRect(PictureCanvas& canvas, const Rect& rect, double radius, const UIColor& color);
void drawTextLine(PictureCanvas& canvas, const std::string& text, const Rect& box, const TextStyle& style);
double drawWrappedText(PictureCanvas& canvas, const std::string& text, const Rect& box, const TextStyle& style);
double wrappedTextHeight(PictureCanvas& canvas, const std::string& text, double width, const TextStyle& style);
double textWidth(PictureCanvas& canvas, const std::string& text, const TextStyle& style);

}  // namespace zol::picture
