/*
 * Draws shapes, text and pictures with cairo straight into the pixel buffer of a RasterImage. The
 * factory makes a zeroed buffer, wraps it in a canvas and checks cairo's status before handing it
 * out. Drawing calls share one context, whose transform and clip build up between save and
 * restore. Drawing errors stay in the context and are reported by finish, which ends the drawing
 * and moves the image out, so it is the last call on a canvas.
 */
#include "platform/linux/screen_picture/cairo_canvas.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/linux/screen_picture/cairo_text.h"

namespace zol::picture {
namespace {

Unexpected<Error> pictureError(std::string message) { return unexpected(Error::make("snapshot", 1, std::move(message))); }

void setColor(cairo_t* cr, const CanvasColor& color) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// Leaves the outline as the current path for the caller to fill, stroke or clip. The radius is
// capped at half the shorter side: a 100 x 20 rectangle with radius 50 gets radius 10 and becomes
// a pill.
void roundedRectPath(cairo_t* cr, const CanvasRect& rect, double radius) {
  double r = radius;
  double limit = (rect.width < rect.height ? rect.width : rect.height) / 2;
  if (r > limit) r = limit;
  if (r <= 0) {
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    return;
  }
  constexpr double kQuarter = 1.5707963267948966;
  double right = rect.x + rect.width, bottom = rect.y + rect.height;
  // Without a new sub-path, cairo would draw a line from an existing current point to the first
  // arc.
  cairo_new_sub_path(cr);
  // With y pointing down, -kQuarter is the top of a circle and 0 its right side, so the arcs run
  // clockwise from the top right corner. Cairo joins each arc to the next with a straight edge.
  cairo_arc(cr, right - r, rect.y + r, r, -kQuarter, 0);
  cairo_arc(cr, right - r, bottom - r, r, 0, kQuarter);
  cairo_arc(cr, rect.x + r, bottom - r, r, kQuarter, 2 * kQuarter);
  cairo_arc(cr, rect.x + r, rect.y + r, r, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

// Draws into the image's own pixels, which finish() hands over.
class CairoCanvas final : public PictureCanvas {
 public:
  // The surface borrows the pixels of image_ and does not copy them, so the vector must not be
  // resized or moved until release() has run. Rows are packed at four bytes a pixel.
  CairoCanvas(RasterImage image, double scale) : image_(std::move(image)) {
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image_.pixels.data()),
                                                   CAIRO_FORMAT_ARGB32, image_.width, image_.height, image_.width * 4);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale, scale);
  }
  // A copy would hold the same cairo pointers and release them a second time.
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;
  ~CairoCanvas() override { release(); }

  // A context made on a failed surface carries that surface's error, so this one check covers
  // both.
  cairo_status_t status() const { return cairo_status(cr_); }

  void save() override { cairo_save(cr_); }
  void restore() override { cairo_restore(cr_); }
  void translate(double x, double y) override { cairo_translate(cr_, x, y); }
  // The matrix is applied to new coordinates before the transforms already in force.
  void transform(const CanvasMatrix& m) override {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_transform(cr_, &matrix);
  }
  // Clips only ever shrink: this one is intersected with the current clip, and a restore to an
  // earlier save is what widens it again.
  void clipRoundedRect(const CanvasRect& rect, double radius) override {
    roundedRectPath(cr_, rect, radius);
    cairo_clip(cr_);
  }

  // What follows is drawn on a temporary surface and blended once at the end. Two overlapping
  // opaque shapes at alpha 0.5 thus come out evenly at 0.5, not denser where they overlap. Saves
  // and restores inside the group must balance.
  void beginOpacityGroup() override { cairo_push_group(cr_); }
  void endOpacityGroup(double alpha) override {
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, alpha);
  }

  void fillAll(const CanvasColor& color) override {
    setColor(cr_, color);
    cairo_paint(cr_);
  }
  void fillRect(const CanvasRect& rect, const CanvasColor& color) override { fillRoundedRect(rect, 0, color); }
  void fillRoundedRect(const CanvasRect& rect, double radius, const CanvasColor& color) override {
    setColor(cr_, color);
    roundedRectPath(cr_, rect, radius);
    cairo_fill(cr_);
  }
  // The line is centred on the outline, so half of lineWidth falls outside rect. The save and
  // restore keep the line width from leaking into later strokes.
  void strokeRoundedRect(const CanvasRect& rect, double radius, double lineWidth, const CanvasColor& color) override {
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    roundedRectPath(cr_, rect, radius);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }
  // Angles are in radians and grow clockwise on the canvas, from 0 at the right.
  void strokeArc(CanvasPoint center, double radius, double startAngle, double endAngle, double lineWidth,
                 const CanvasColor& color) override {
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, center.x, center.y, radius, startAngle, endAngle);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }
  // A single point draws nothing, because cairo puts down a round dot only once a line has been
  // added to the path.
  void strokePolyline(const std::vector<CanvasPoint>& points, double lineWidth, const CanvasColor& color) override {
    if (points.empty()) return;
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr_, points.front().x, points.front().y);
    for (std::size_t index = 1; index < points.size(); ++index) cairo_line_to(cr_, points[index].x, points[index].y);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  void drawTextLine(const std::string& text, const CanvasRect& box, const CanvasTextStyle& style) override {
    picture::drawTextLine(cr_, text, box, style);
  }
  double drawWrappedText(const std::string& text, const CanvasRect& box, const CanvasTextStyle& style) override {
    return picture::drawWrappedText(cr_, text, box, style);
  }
  double wrappedTextHeight(const std::string& text, double width, const CanvasTextStyle& style) override {
    return picture::wrappedTextHeight(cr_, text, width, style);
  }
  double textWidth(const std::string& text, const CanvasTextStyle& style) override {
    return picture::textWidth(cr_, text, style);
  }

  void drawPixels(const RasterImage& image, const CanvasRect& rect) override {
    if (image.empty() || rect.width <= 0 || rect.height <= 0) return;
    // Cairo asks for a mutable pointer, but this surface is only a source, so the caller's pixels
    // are not written.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
        image.width, image.height, image.width * 4);
    cairo_save(cr_);
    // The clip is needed because the padded pattern has no edge: the paint below would otherwise
    // cover everything around rect too.
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr_);
    cairo_translate(cr_, rect.x, rect.y);
    // One unit is now one image pixel: an image 200 pixels wide in a rect 100 wide is scaled by
    // 0.5. The source must be set after this, as cairo fixes its placement with the transform of
    // that moment.
    cairo_scale(cr_, rect.width / image.width, rect.height / image.height);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    // Stretching must not blend the picture's edges with nothing.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surface);
  }

  Expected<RasterImage> finish() override {
    if (!cr_) return pictureError("the picture was already finished");
    // The status has to be read before release() destroys the context that holds it.
    cairo_status_t drawn = status();
    release();
    if (drawn != CAIRO_STATUS_SUCCESS) return pictureError(std::string("drawing failed: ") + cairo_status_to_string(drawn));
    return std::move(image_);
  }

 private:
  // Flushing makes sure that pending drawing has reached image_ before the surface goes. The
  // pointers are cleared so that the destructor can call this again after finish().
  void release() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) {
      cairo_surface_flush(surface_);
      cairo_surface_destroy(surface_);
    }
    cr_ = nullptr;
    surface_ = nullptr;
  }

  RasterImage image_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace

Expected<std::unique_ptr<PictureCanvas>> createCairoCanvas(int width, int height, double scale) {
  if (width <= 0 || height <= 0) return pictureError("a picture needs a size");
  RasterImage image;
  image.width = width;
  image.height = height;
  // Zero is a fully transparent pixel. Widening before the multiplication keeps large sizes from
  // overflowing int.
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  auto canvas = std::make_unique<CairoCanvas>(std::move(image), scale > 0 ? scale : 1);
  if (canvas->status() != CAIRO_STATUS_SUCCESS) {
    return pictureError(std::string("cannot draw: ") + cairo_status_to_string(canvas->status()));
  }
  return std::unique_ptr<PictureCanvas>(std::move(canvas));
}

}  // namespace zol::picture

