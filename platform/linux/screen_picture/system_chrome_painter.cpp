/*
 * Draws the system's overlay on a canvas already set to points, after the window's own content so
 * that it lies on top. The status bar is laid out from its right edge: the battery's fill is
 * computed first, its body is built around it, and Wi-Fi and signal bars are placed leftwards from
 * there. The two rectangle functions depend on sizes alone, so other code can find the same shapes
 * without painting.
 */
#include "platform/linux/screen_picture/system_chrome_painter.h"

#include <algorithm>

#include "platform/linux/screen_picture/canvas_drawing.h"
#include "platform/linux/screen_picture/system_palette.h"
#include "platform/uikit/ui_window.h"

namespace zol::picture {
namespace {

constexpr double kBatteryWidth = 25;
constexpr double kBatteryHeight = 12;
constexpr double kTrailingMargin = 20;
constexpr double kHomeIndicatorWidth = 134;
constexpr double kHomeIndicatorHeight = 5;
constexpr double kHomeIndicatorBottom = 8;

// White content on a dark screen, black on a light one, unless the controller chose.
UIColor contentColor(const UIWindow& window, UIStatusBarStyle style) {
  // Default follows the window's appearance. A style other than LightContent or Default gives
  // black, even on a dark window.
  bool light = style == UIStatusBarStyle::LightContent ||
               (style == UIStatusBarStyle::Default && window.userInterfaceStyle() == UIUserInterfaceStyle::Dark);
  return light ? UIColor{1, 1, 1, 1} : UIColor{0, 0, 0, 1};
}

// Bars taller than 30 points put their content one point below the middle: height 44 gives 23,
// height 20 gives 10.
double contentCenterY(double height) { return height > 30 ? height / 2 + 1 : height / 2; }

void paintStatusBar(PictureCanvas& canvas, const UIWindow& window) {
  StatusBarAppearance appearance = window.statusBarAppearance();
  if (appearance.hidden) return;
  double width = window.bounds().size.width;
  double height = statusBarHeight(window);
  UIColor color = contentColor(window, appearance.style);
  double centerY = contentCenterY(height);

  drawTextLine(canvas, "9:41", Rect::make(width * 0.08, centerY - 11, 70, 22),
               TextStyle{17, 600, color, TextAlignment::Center});

  Rect fill = batteryFillRect(width, height);
  // Grows the fill by 2 points on each side to get the 25 x 12 body. The fill is the starting
  // point so that batteryFillRect stays the one source of the battery's position.
  Rect body = Rect::make(fill.minX() - 2, fill.minY() - 2, kBatteryWidth, kBatteryHeight);
  UIColor outline = color;
  outline.alpha = 0.4;
  // The half-point inset keeps the one-point stroke inside the body: with its left edge at 327,
  // the line runs along 327.5 and covers 327 to 328.
  canvas.strokeRoundedRect(
      canvasRect(Rect::make(body.minX() + 0.5, body.minY() + 0.5, body.size.width - 1, body.size.height - 1)), 3.5, 1,
      canvasColor(outline));
  fillRoundedRect(canvas, Rect::make(body.maxX() + 1, centerY - 2, 1.5, 4), 0.75, outline);
  fillRoundedRect(canvas, fill, 1.5, color);

  // Wi-Fi as three arcs, and four signal bars, left of the battery.
  double wifiX = body.minX() - 14;
  for (int arc = 1; arc <= 3; ++arc) {
    // The arcs share one centre, with radii 3.6, 7.2 and 10.8.
    canvas.strokeArc(CanvasPoint{wifiX, centerY + 5}, arc * 3.6, -2.36, -0.79, 2, canvasColor(color));
  }
  double barsX = wifiX - 30;
  for (int bar = 0; bar < 4; ++bar) {
    // Heights are 4, 6.5, 9 and 11.5. Subtracting each from centerY + 6 gives all four bars the
    // same bottom edge.
    double barHeight = 4 + bar * 2.5;
    fillRoundedRect(canvas, Rect::make(barsX + bar * 4.5, centerY + 6 - barHeight, 3, barHeight), 1, color);
  }
}

void paintHomeIndicator(PictureCanvas& canvas, const UIWindow& window) {
  // No bottom inset is taken to mean a screen without a home indicator.
  if (window.safeAreaInsets().bottom <= 0) return;
  UIColor color = window.userInterfaceStyle() == UIUserInterfaceStyle::Dark ? UIColor{1, 1, 1, 1} : UIColor{0, 0, 0, 1};
  fillRoundedRect(canvas, homeIndicatorRect(window.bounds().size), kHomeIndicatorHeight / 2, color);
}

}  // namespace

double statusBarHeight(const UIWindow& window) { return std::max(window.safeAreaInsets().top, 20.0); }

Rect batteryFillRect(double width, double height) {
  double centerY = contentCenterY(height);
  // The 3 points leave room for the battery's tip: a gap of 1 and a width of 1.5. For width 375
  // and height 20, left is 327 and the fill is 21 x 8 at (329, 6).
  double left = width - kTrailingMargin - kBatteryWidth - 3;
  return Rect::make(left + 2, centerY - kBatteryHeight / 2 + 2, kBatteryWidth - 4, kBatteryHeight - 4);
}

Rect homeIndicatorRect(Size size) {
  // Centred across, with 8 points left below it: on a 375 x 812 screen it starts at (120.5, 799).
  return Rect::make((size.width - kHomeIndicatorWidth) / 2, size.height - kHomeIndicatorBottom - kHomeIndicatorHeight,
                    kHomeIndicatorWidth, kHomeIndicatorHeight);
}

void paintSystemChrome(PictureCanvas& canvas, const UIWindow& window) {
  paintStatusBar(canvas, window);
  paintHomeIndicator(canvas, window);
}

}  // namespace zol::picture
