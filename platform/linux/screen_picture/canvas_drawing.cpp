/*
 * Translates UIKit colours, rectangles and text styles into the canvas's own types and passes each
 * call on to the canvas. Nothing is kept between calls, and results such as text heights come back
 * unchanged.
 */
#include "platform/linux/screen_picture/canvas_drawing.h"

#include <cstdlib>

namespace zol::picture {
namespace {

CanvasTextStyle canvasTextStyle(const TextStyle& style) {
  return CanvasTextStyle{style.size, style.weight, canvasColor(style.color), style.alignment};
}

}  // namespace

// Names are tried first, then the text is read as a number. "600" gives 600, while "regular" reads
// as 0 and "50" is below 100, so both fall back to 400. Names heavier than bold all share 700.
int fontWeight(const std::string& name) {
  if (name == "bold" || name == "heavy" || name == "black") return 700;
  if (name == "semibold") return 600;
  if (name == "medium") return 500;
  if (name == "light" || name == "thin" || name == "ultraLight") return 300;
  int numeric = std::atoi(name.c_str());
  return numeric >= 100 && numeric <= 1000 ? numeric : 400;
}

CanvasColor canvasColor(const UIColor& color) { return CanvasColor{color.red, color.green, color.blue, color.alpha}; }

// The origin comes from minX and minY, while the size is taken from the rectangle as it stands.
CanvasRect canvasRect(const Rect& rect) { return CanvasRect{rect.minX(), rect.minY(), rect.size.width, rect.size.height}; }

void fillRect(PictureCanvas& canvas, const Rect& rect, const UIColor& color) {
  canvas.fillRect(canvasRect(rect), canvasColor(color));
}

void fillRoundedRect(PictureCanvas& canvas, const Rect& rect, double radius, const UIColor& color) {
  canvas.fillRoundedRect(canvasRect(rect), radius, canvasColor(color));
}

void drawTextLine(PictureCanvas& canvas, const std::string& text, const Rect& box, const TextStyle& style) {
  canvas.drawTextLine(text, canvasRect(box), canvasTextStyle(style));
}

double drawWrappedText(PictureCanvas& canvas, const std::string& text, const Rect& box, const TextStyle& style) {
  return canvas.drawWrappedText(text, canvasRect(box), canvasTextStyle(style));
}

double wrappedTextHeight(PictureCanvas& canvas, const std::string& text, double width, const TextStyle& style) {
  return canvas.wrappedTextHeight(text, width, canvasTextStyle(style));
}

double textWidth(PictureCanvas& canvas, const std::string& text, const TextStyle& style) {
  return canvas.textWidth(text, canvasTextStyle(style));
}

}  // namespace zol::picture
