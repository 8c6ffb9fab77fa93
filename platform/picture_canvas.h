#pragma once
// A surface that screen pictures are drawn on, in points, with the device scale applied
// underneath. The walk over the UIKit model draws on it; a drawing backend (cairo and
// Pango, in a module of its own) implements it. Only plain values cross it.
//
// Main thread only, like the painter that uses it. State calls nest: every save() is
// matched by a restore() and every beginOpacityGroup() by an endOpacityGroup(), in
// stack order. After finish() the canvas draws nothing more.

#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/raster_image.h"

namespace zol {

// Straight (not premultiplied) components in [0, 1].
struct CanvasColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

struct CanvasPoint {
  double x = 0, y = 0;
};

struct CanvasRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct CanvasMatrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

enum class CanvasTextAlignment { Leading, Center, Trailing };

// The system sans-serif font.
struct CanvasTextStyle {
  double size = 17;
  int weight = 400;  // CSS weights: 400 regular, 600 semibold, 700 bold
  CanvasColor color;
  CanvasTextAlignment alignment = CanvasTextAlignment::Center;
};

class PictureCanvas {
 public:
  virtual ~PictureCanvas() = default;

  // The transform and clip, kept and brought back.
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void translate(double x, double y) = 0;
  virtual void transform(const CanvasMatrix& matrix) = 0;
  // Narrows the clip to a rectangle with corners of `radius` (clamped to half the
  // shorter side; 0 for square corners).
  virtual void clipRoundedRect(const CanvasRect& rect, double radius) = 0;

  // What is drawn until the matching end is composed first, then laid over what lies
  // below at `alpha`, so that overlapping parts do not show through each other. A clip
  // set inside the group ends with it.
  virtual void beginOpacityGroup() = 0;
  virtual void endOpacityGroup(double alpha) = 0;

  // The whole surface, whatever the transform and clip.
  virtual void fillAll(const CanvasColor& color) = 0;
  virtual void fillRect(const CanvasRect& rect, const CanvasColor& color) = 0;
  virtual void fillRoundedRect(const CanvasRect& rect, double radius, const CanvasColor& color) = 0;
  // Butt ends and mitred corners.
  virtual void strokeRoundedRect(const CanvasRect& rect, double radius, double lineWidth, const CanvasColor& color) = 0;
  // Clockwise from `startAngle` to `endAngle`, in radians from the x axis; butt ends.
  virtual void strokeArc(CanvasPoint center, double radius, double startAngle, double endAngle, double lineWidth,
                         const CanvasColor& color) = 0;
  // Round ends and joins.
  virtual void strokePolyline(const std::vector<CanvasPoint>& points, double lineWidth, const CanvasColor& color) = 0;

  // One line, centred vertically in `box` and cut with an ellipsis at its width.
  virtual void drawTextLine(const std::string& text, const CanvasRect& box, const CanvasTextStyle& style) = 0;
  // Lines wrapped at the box's width from its top; the height they took.
  virtual double drawWrappedText(const std::string& text, const CanvasRect& box, const CanvasTextStyle& style) = 0;
  // The height drawWrappedText would take at `width`, drawing nothing.
  virtual double wrappedTextHeight(const std::string& text, double width, const CanvasTextStyle& style) = 0;
  // The width the text takes on one line.
  virtual double textWidth(const std::string& text, const CanvasTextStyle& style) = 0;

  // `image` stretched to fill `rect`, its edges not blended with nothing.
  virtual void drawPixels(const RasterImage& image, const CanvasRect& rect) = 0;

  // The picture drawn; errors (domain "snapshot") say why drawing failed.
  virtual Expected<RasterImage> finish() = 0;
};

}  // namespace zol
