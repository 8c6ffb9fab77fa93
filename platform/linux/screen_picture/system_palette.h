#pragma once
// The system colours UIKit resolves for light and dark appearance, and the shapes the
// painter fills.

#include <cairo.h>

#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_status_bar.h"

namespace zol::picture {

struct SystemPalette {
  UIColor background;     // systemBackground
  UIColor label;          // label
  UIColor secondaryLabel; // secondaryLabel, opaque
  UIColor tint;           // systemBlue
  UIColor red;            // systemRed
  UIColor barBackground;  // the default bar material, opaque
  UIColor separator;      // the bars' shadow line
  UIColor alertBackground;
  UIColor dimming;        // behind alerts

  static SystemPalette forStyle(UIUserInterfaceStyle style) {
    if (style == UIUserInterfaceStyle::Dark) {
      return {{0, 0, 0, 1},          {1, 1, 1, 1},        {0.557, 0.557, 0.576, 1}, {0.039, 0.518, 1, 1},
              {1, 0.271, 0.227, 1},  {0.114, 0.114, 0.114, 1}, {1, 1, 1, 0.15},     {0.173, 0.173, 0.18, 1},
              {0, 0, 0, 0.48}};
    }
    return {{1, 1, 1, 1},           {0, 0, 0, 1},        {0.557, 0.557, 0.576, 1}, {0, 0.478, 1, 1},
            {1, 0.231, 0.188, 1},   {0.976, 0.976, 0.976, 1}, {0, 0, 0, 0.3},      {0.949, 0.949, 0.949, 1},
            {0, 0, 0, 0.2}};
  }
};

inline void setColor(cairo_t* cr, const UIColor& color) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// A rectangle with corners of `radius` (clamped to half the shorter side).
inline void roundedRectPath(cairo_t* cr, const Rect& rect, double radius) {
  double r = radius;
  double limit = (rect.size.width < rect.size.height ? rect.size.width : rect.size.height) / 2;
  if (r > limit) r = limit;
  if (r <= 0) {
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    return;
  }
  constexpr double kQuarter = 1.5707963267948966;
  cairo_new_sub_path(cr);
  cairo_arc(cr, rect.maxX() - r, rect.minY() + r, r, -kQuarter, 0);
  cairo_arc(cr, rect.maxX() - r, rect.maxY() - r, r, 0, kQuarter);
  cairo_arc(cr, rect.minX() + r, rect.maxY() - r, r, kQuarter, 2 * kQuarter);
  cairo_arc(cr, rect.minX() + r, rect.minY() + r, r, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

inline void fillRoundedRect(cairo_t* cr, const Rect& rect, double radius, const UIColor& color) {
  setColor(cr, color);
  roundedRectPath(cr, rect, radius);
  cairo_fill(cr);
}

}  // namespace zol::picture
