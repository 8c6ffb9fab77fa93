/*
 * Lays out and measures text with Pango for a cairo context. Drawing and measuring build their
 * layouts through the same helpers, so a measured size matches what is later drawn with the same
 * context and style. Pango counts in units of 1/PANGO_SCALE, so sizes are multiplied on the way in
 * and divided on the way out. Empty text draws nothing and measures 0.
 */
#include "platform/linux/screen_picture/cairo_text.h"

#include <pango/pangocairo.h>

#include <memory>

namespace zol::picture {
namespace {

// Layouts are GObjects, so they are given up by dropping a reference and not with delete.
struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const CanvasTextStyle& style) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Sans");
  pango_font_description_set_weight(font, static_cast<PangoWeight>(style.weight));
  // An absolute size is in the context's own units and is not scaled by the font resolution: size
  // 17 becomes 17 * 1024 = 17408 Pango units.
  pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  // The length is passed explicitly, and it counts bytes, not characters.
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  PangoAlignment alignment = style.alignment == CanvasTextAlignment::Center     ? PANGO_ALIGN_CENTER
                             : style.alignment == CanvasTextAlignment::Trailing ? PANGO_ALIGN_RIGHT
                                                                                : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout.get(), alignment);
  return layout;
}

// The point (x, y) is the layout's top left corner, not its baseline.
void show(cairo_t* cr, PangoLayout* layout, double x, double y, const CanvasColor& color) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

LayoutPtr makeWrappedLayout(cairo_t* cr, const std::string& text, double width, const CanvasTextStyle& style) {
  LayoutPtr layout = makeLayout(cr, text, style);
  pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
  // Lines break between words, and inside a word only when it is too long for a line of its own.
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  return layout;
}

double layoutHeight(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  return static_cast<double>(height) / PANGO_SCALE;
}

}  // namespace

void drawTextLine(cairo_t* cr, const std::string& text, const CanvasRect& box, const CanvasTextStyle& style) {
  if (text.empty() || box.width <= 0) return;
  LayoutPtr layout = makeLayout(cr, text, style);
  pango_layout_set_width(layout.get(), static_cast<int>(box.width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  // Line breaks in the text would otherwise start new lines; in this mode they are kept within the
  // single line.
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  // A 20 high line in a box at y 10 with height 40 starts at 10 + (40 - 20) / 2 = 20. A line
  // taller than the box sticks out equally above and below.
  double top = box.y + (box.height - static_cast<double>(height) / PANGO_SCALE) / 2;
  show(cr, layout.get(), box.x, top, style.color);
}

double drawWrappedText(cairo_t* cr, const std::string& text, const CanvasRect& box, const CanvasTextStyle& style) {
  if (text.empty() || box.width <= 0) return 0;
  LayoutPtr layout = makeWrappedLayout(cr, text, box.width, style);
  show(cr, layout.get(), box.x, box.y, style.color);
  return layoutHeight(layout.get());
}

double wrappedTextHeight(cairo_t* cr, const std::string& text, double width, const CanvasTextStyle& style) {
  if (text.empty() || width <= 0) return 0;
  return layoutHeight(makeWrappedLayout(cr, text, width, style).get());
}

// No width is set on the layout, so nothing wraps or is cut, and the result is the text's natural
// width.
double textWidth(cairo_t* cr, const std::string& text, const CanvasTextStyle& style) {
  if (text.empty()) return 0;
  LayoutPtr layout = makeLayout(cr, text, style);
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  return static_cast<double>(width) / PANGO_SCALE;
}

}  // namespace zol::picture
