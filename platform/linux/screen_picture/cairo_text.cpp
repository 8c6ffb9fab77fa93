#include "platform/linux/screen_picture/cairo_text.h"

#include <pango/pangocairo.h>

#include <cstdlib>
#include <memory>

namespace zol::picture {
namespace {

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const TextStyle& style) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Sans");
  pango_font_description_set_weight(font, static_cast<PangoWeight>(style.weight));
  pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  PangoAlignment alignment = style.alignment == TextAlignment::Center     ? PANGO_ALIGN_CENTER
                             : style.alignment == TextAlignment::Trailing ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout.get(), alignment);
  return layout;
}

void show(cairo_t* cr, PangoLayout* layout, double x, double y, const UIColor& color) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace

int fontWeight(const std::string& name) {
  if (name == "bold" || name == "heavy" || name == "black") return 700;
  if (name == "semibold") return 600;
  if (name == "medium") return 500;
  if (name == "light" || name == "thin" || name == "ultraLight") return 300;
  int numeric = std::atoi(name.c_str());
  return numeric >= 100 && numeric <= 1000 ? numeric : 400;
}

void drawTextLine(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style) {
  if (text.empty() || box.size.width <= 0) return;
  LayoutPtr layout = makeLayout(cr, text, style);
  pango_layout_set_width(layout.get(), static_cast<int>(box.size.width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  double top = box.minY() + (box.size.height - static_cast<double>(height) / PANGO_SCALE) / 2;
  show(cr, layout.get(), box.minX(), top, style.color);
}

double drawWrappedText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style) {
  if (text.empty() || box.size.width <= 0) return 0;
  LayoutPtr layout = makeLayout(cr, text, style);
  pango_layout_set_width(layout.get(), static_cast<int>(box.size.width * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  show(cr, layout.get(), box.minX(), box.minY(), style.color);
  return static_cast<double>(height) / PANGO_SCALE;
}

double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style) {
  if (text.empty()) return 0;
  LayoutPtr layout = makeLayout(cr, text, style);
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  return static_cast<double>(width) / PANGO_SCALE;
}

}  // namespace zol::picture
