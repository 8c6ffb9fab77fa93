/*
 * Paints the look of UIKit's own views from the model's properties, since the model holds no
 * drawing code for them. paintSystemView picks a painter by the view's type, or by its controller
 * for alerts, and reports whether one applied. Each painter resolves its colours from the most
 * specific setting down to the palette, lays out in the view's local points and leaves subviews to
 * the caller's walk. Nothing is kept between calls, so layout is worked out anew for each picture.
 */
#include "platform/linux/screen_picture/system_view_painter.h"

#include <algorithm>
#include <string>

#include "platform/linux/screen_picture/canvas_drawing.h"
#include "platform/uikit/ui_alert_controller.h"
#include "platform/uikit/ui_control.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_tab_bar.h"

namespace zol::picture {
namespace {

constexpr double kHairline = 0.5;

// A bar's own override wins; Unspecified falls back to the style of the whole picture.
UIUserInterfaceStyle effectiveStyle(UIUserInterfaceStyle override, const PaintContext& context) {
  return override == UIUserInterfaceStyle::Unspecified ? context.style : override;
}

void drawChevron(PictureCanvas& canvas, double x, double centerY, const UIColor& color) {
  // Points left: 9 wide and 20 high, with its tip at (x, centerY).
  canvas.strokePolyline({{x + 9, centerY - 10}, {x, centerY}, {x + 9, centerY + 10}}, 3, canvasColor(color));
}

// The colour is settled in steps, later ones winning: the bar's tint, the item's tint, then the
// title attributes for the normal state. An attribute font replaces both size and weight,
// including the heavier weight of a Done item.
TextStyle barItemStyle(const UIBarButtonItem& item, const UIColor& tint) {
  TextStyle style{17, item.style == UIBarButtonItemStyle::Done ? 600 : 400, item.tintColor.value_or(tint),
                  TextAlignment::Leading};
  auto normal = item.titleTextAttributes.find(UIControlState::Normal);
  if (normal != item.titleTextAttributes.end()) {
    if (normal->second.foregroundColor) style.color = *normal->second.foregroundColor;
    if (normal->second.font) {
      style.size = normal->second.font->size;
      style.weight = fontWeight(normal->second.font->weight);
    }
  }
  // Dimmed last, so it applies to whichever colour was chosen, and multiplied, so a colour already
  // at alpha 0.5 ends at 0.175.
  if (!item.enabled) style.color.alpha *= 0.35;
  return style;
}

// A title, or a dot standing for an image the model has only by name.
std::string barItemLabel(const UIBarButtonItem& item) {
  // The title wins over the image. An item with neither yields an empty label but still takes up
  // its width.
  if (!item.title.empty()) return item.title;
  return item.image ? "\u25CF" : std::string();
}

void paintNavigationBar(PictureCanvas& canvas, const UINavigationBar& bar, const PaintContext& context) {
  SystemPalette palette = SystemPalette::forStyle(effectiveStyle(bar.overrideUserInterfaceStyle, context));
  Size size = bar.bounds().size;
  const auto& appearance = bar.appearance();
  bool transparent = appearance && appearance->background == UINavigationBarAppearance::Background::Transparent;
  // A bar with its own background colour gets no material, which would cover that colour.
  if (!transparent && !bar.backgroundColor()) {
    // The bar's material reaches up under the status bar.
    double above = std::max(bar.frame().minY(), 0.0);
    UIColor background = appearance && appearance->backgroundColor ? *appearance->backgroundColor : palette.barBackground;
    // The negative y draws outside the bar's bounds on purpose: a 44-point bar at y 44 fills from
    // -44 for 88 points, up to its superview's top. A bar at a negative y adds nothing.
    fillRect(canvas, Rect::make(0, -above, size.width, size.height + above), background);
  }
  // An appearance without a shadow colour means no line at all. The palette's separator stands in
  // just when there is no appearance.
  std::optional<UIColor> shadow = appearance ? appearance->shadowColor : std::optional<UIColor>(palette.separator);
  if (!transparent && shadow) {
    fillRect(canvas, Rect::make(0, size.height - kHairline, size.width, kHairline), *shadow);
  }

  UIColor tint = bar.tintColor.value_or(palette.tint);
  // Any visible subview that is neither the back button nor an item's custom view counts as a
  // title view, and suppresses the text title. A new kind of helper subview in the bar would need
  // excluding here too. The const_cast is needed to reach backButton() from a const bar; its
  // address is merely compared.
  bool hasTitleView = std::any_of(bar.subviews().begin(), bar.subviews().end(), [&](const auto& subview) {
    return subview.get() != &const_cast<UINavigationBar&>(bar).backButton() && !subview->isHidden() &&
           std::none_of(bar.leftItems().begin(), bar.leftItems().end(),
                        [&](const auto& item) { return item && item->customView == subview; }) &&
           std::none_of(bar.rightItems().begin(), bar.rightItems().end(),
                        [&](const auto& item) { return item && item->customView == subview; });
  });
  if (!hasTitleView) {
    TextStyle title{17, 600, palette.label, TextAlignment::Center};
    if (appearance && appearance->titleTextAttributes.foregroundColor) {
      title.color = *appearance->titleTextAttributes.foregroundColor;
    }
    if (appearance && appearance->titleTextAttributes.font) {
      title.size = appearance->titleTextAttributes.font->size;
      title.weight = fontWeight(appearance->titleTextAttributes.font->weight);
    }
    // The title has the middle half of the bar, whatever the items beside it take up.
    drawTextLine(canvas, bar.title(), Rect::make(size.width * 0.25, 0, size.width * 0.5, size.height), title);
  }

  // Items without a custom view, where layoutSubviews places the custom ones.
  double height = size.height;
  bool backShown = !const_cast<UINavigationBar&>(bar).backButton().isHidden();
  // A visible back button reserves 80 points. With a leading margin of 16 the first item starts at
  // 96, and after an item of the default width 44 the next starts at 140.
  double x = bar.leadingMargin + (backShown ? 80 : 0);
  for (const auto& item : bar.leftItems()) {
    if (!item) continue;
    // Custom views and fixed spaces draw nothing here but still advance x, so the items after them
    // keep their places.
    double width = item->customView ? item->customView->frame().size.width : (item->width > 0 ? item->width : 44);
    if (!item->customView && !item->isFixedSpace) {
      TextStyle style = barItemStyle(*item, tint);
      std::string label = barItemLabel(*item);
      // The set width is a minimum; a longer label widens its item and pushes the next ones along.
      width = std::max(width, textWidth(canvas, label, style));
      drawTextLine(canvas, label, Rect::make(x, 0, width, height), style);
    }
    x += width;
  }
  // Laid out from the right edge inwards, so the first right item is the outermost. In a 375-point
  // bar with margin 16 a 44-point item covers 315 to 359, and the next one ends at 315.
  double right = size.width - bar.trailingMargin;
  for (const auto& item : bar.rightItems()) {
    if (!item) continue;
    double width = item->customView ? item->customView->frame().size.width : (item->width > 0 ? item->width : 44);
    if (!item->customView && !item->isFixedSpace) {
      TextStyle style = barItemStyle(*item, tint);
      style.alignment = TextAlignment::Trailing;
      std::string label = barItemLabel(*item);
      width = std::max(width, textWidth(canvas, label, style));
      drawTextLine(canvas, label, Rect::make(right - width, 0, width, height), style);
    }
    right -= width;
  }
}

void paintButton(PictureCanvas& canvas, const UIButton& button, const PaintContext& context) {
  SystemPalette palette = SystemPalette::forStyle(context.style);
  Size size = button.bounds().size;
  // Null when the button has no superview or sits in another kind of view; the palette's tint then
  // applies.
  auto* bar = dynamic_cast<const UINavigationBar*>(button.superview());
  UIColor tint = bar && bar->tintColor ? *bar->tintColor : palette.tint;
  if (!button.isEnabled()) tint.alpha *= 0.35;
  // Identity with the bar's back button decides this, not a type. Its text comes from the bar, and
  // the button's own title is not drawn.
  if (bar && &const_cast<UINavigationBar*>(bar)->backButton() == &button) {
    drawChevron(canvas, 8, size.height / 2, tint);
    // The chevron covers 8 to 17, so text from 24 clears it. The max keeps the width from going
    // negative in a button narrower than 24 points.
    drawTextLine(canvas, bar->backButtonTitle(), Rect::make(24, 0, std::max(size.width - 24, 0.0), size.height),
                 TextStyle{17, 400, tint, TextAlignment::Leading});
    return;
  }
  drawTextLine(canvas, button.title(), Rect::make(0, 0, size.width, size.height),
               TextStyle{17, 400, tint, TextAlignment::Center});
}

// One appearance serves the whole bar: the selected item's if it has one, else the first found in
// item order, else null. The pointer reaches into the item, so it must not be kept after the item
// or its appearance changes.
const UITabBarAppearance* tabAppearance(const UITabBar& bar) {
  if (UITabBarItem* selected = bar.selectedItem(); selected && selected->standardAppearance) {
    return &*selected->standardAppearance;
  }
  for (const auto& item : bar.items()) {
    if (item && item->standardAppearance) return &*item->standardAppearance;
  }
  return nullptr;
}

void paintTabBar(PictureCanvas& canvas, const UITabBar& bar, const PaintContext& context) {
  SystemPalette palette = SystemPalette::forStyle(effectiveStyle(bar.overrideUserInterfaceStyle, context));
  Size size = bar.bounds().size;
  const UITabBarAppearance* appearance = tabAppearance(bar);
  if (!bar.backgroundColor()) {
    fillRect(canvas, Rect{{0, 0}, size},
             appearance && appearance->backgroundColor ? *appearance->backgroundColor : palette.barBackground);
  }
  std::optional<UIColor> shadow = appearance ? appearance->shadowColor : std::optional<UIColor>(palette.separator);
  if (shadow) {
    fillRect(canvas, Rect::make(0, 0, size.width, kHairline), *shadow);
  }
  const auto& items = bar.items();
  // Returns before the division by the number of items; an empty bar still has its background and
  // line.
  if (items.empty()) return;
  // Equal slots: four items in 375 points get 93.75 each, so the second is centred at 140.625. A
  // null item keeps its slot, drawn empty.
  double slot = size.width / static_cast<double>(items.size());
  UIColor selectedColor = bar.tintColor.value_or(palette.tint);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const UITabBarItem* item = items[index].get();
    if (!item) continue;
    bool selected = item == bar.selectedItem();
    const UITabBarItemStateAppearance* state =
        appearance ? (selected ? &appearance->stackedLayoutAppearance.selected : &appearance->stackedLayoutAppearance.normal)
                   : nullptr;
    UIColor color = selected ? selectedColor : palette.secondaryLabel;
    // The state's icon colour beats both the bar's tint and the unselected grey. The title starts
    // from the result and may then take a colour of its own.
    if (state && state->iconColor) color = *state->iconColor;
    double left = slot * static_cast<double>(index);
    double center = left + slot / 2;
    // The icon as the model knows it only by name: a rounded square of its size.
    fillRoundedRect(canvas, Rect::make(center - 12, 5, 24, 24), 6, color);
    TextStyle title{10, 500, color, TextAlignment::Center};
    if (state && state->titleTextAttributes.foregroundColor) title.color = *state->titleTextAttributes.foregroundColor;
    std::string text = item->title;
    // An explicit title wins over the standard one of a system item.
    if (text.empty() && item->systemItem()) text = systemItemTitle(*item->systemItem());
    drawTextLine(canvas, text, Rect::make(left + 2, 31, slot - 4, 14), title);
    if (item->badgeValue) {
      TextStyle badgeText{13, 400, {1, 1, 1, 1}, TextAlignment::Center};
      // At least as wide as it is high, so a short value sits in a circle, the radius being 9. A
      // text 20 points wide gives a badge of 30.
      double width = std::max(18.0, textWidth(canvas, *item->badgeValue, badgeText) + 10);
      UIColor badgeColor = state && state->badgeBackgroundColor ? *state->badgeBackgroundColor : palette.red;
      Rect badge = Rect::make(center + 6, 2, width, 18);
      fillRoundedRect(canvas, badge, 9, badgeColor);
      drawTextLine(canvas, *item->badgeValue, badge, badgeText);
    }
  }
}

// The box's height is added up before anything in it is drawn, then y walks down through the same
// amounts. A change to a gap, font or row height must be made in both places, or the buttons leave
// the box.
void paintAlert(PictureCanvas& canvas, const UIAlertController& alert, Size size, const PaintContext& context) {
  SystemPalette palette = SystemPalette::forStyle(context.style);
  fillRect(canvas, Rect{{0, 0}, size}, palette.dimming);

  constexpr double kWidth = 270;
  constexpr double kButtonHeight = 44;
  double inner = kWidth - 32;
  // Measure first: the box is centred on its content.
  double textHeight = wrappedTextHeight(canvas, alert.title(), inner, TextStyle{17, 600, {}, TextAlignment::Center});
  // Measured with the same size, weight and width as the drawing below, since these decide where
  // lines wrap. The colour is left empty because it does not affect the height.
  textHeight += wrappedTextHeight(canvas, alert.message(), inner, TextStyle{13, 400, {}, TextAlignment::Center});
  const auto& actions = alert.actions();
  bool sideBySide = actions.size() == 2;
  // Two actions share one row of 44; any other number is stacked, so three take 132.
  double buttonsHeight = actions.empty() ? 0 : kButtonHeight * (sideBySide ? 1 : static_cast<double>(actions.size()));
  double fieldsHeight = 30 * static_cast<double>(alert.textFields().size());
  // With 36 points of text, no fields and two actions: 20 + 36 + 4 + 0 + 16 + 44 = 120. In a 375 x
  // 667 view the box then starts at (52.5, 273.5).
  double height = 20 + textHeight + 4 + fieldsHeight + 16 + buttonsHeight;
  Rect box = Rect::make((size.width - kWidth) / 2, (size.height - height) / 2, kWidth, height);
  fillRoundedRect(canvas, box, 14, palette.alertBackground);

  double y = box.minY() + 20;
  // y advances by the returned height; the 1000 is just ample room for the text and plays no part
  // in the layout.
  y += drawWrappedText(canvas, alert.title(), Rect::make(box.minX() + 16, y, inner, 1000),
                       TextStyle{17, 600, palette.label, TextAlignment::Center});
  y += drawWrappedText(canvas, alert.message(), Rect::make(box.minX() + 16, y, inner, 1000),
                       TextStyle{13, 400, palette.label, TextAlignment::Center});
  y += 4;
  for (const auto& text : alert.textFields()) {
    // Each field is 26 high with 2 points above and below, which makes up the 30 counted in
    // fieldsHeight.
    Rect field = Rect::make(box.minX() + 16, y + 2, inner, 26);
    fillRoundedRect(canvas, field, 5, palette.background);
    drawTextLine(canvas, text, Rect::make(field.minX() + 6, field.minY(), field.size.width - 12, field.size.height),
                 TextStyle{13, 400, palette.label, TextAlignment::Leading});
    y += 30;
  }
  y += 16;
  for (std::size_t index = 0; index < actions.size(); ++index) {
    const UIAlertAction& action = actions[index];
    Rect button = sideBySide ? Rect::make(box.minX() + kWidth / 2 * static_cast<double>(index), y, kWidth / 2, kButtonHeight)
                             : Rect::make(box.minX(), y + kButtonHeight * static_cast<double>(index), kWidth, kButtonHeight);
    fillRect(canvas, Rect::make(button.minX(), button.minY(), button.size.width, kHairline), palette.separator);
    // The upright line between two buttons is drawn once, on the left edge of the second.
    if (sideBySide && index == 1) {
      fillRect(canvas, Rect::make(button.minX(), button.minY(), kHairline, button.size.height), palette.separator);
    }
    // Cancel and the preferred action are both bold, so two buttons can be. A negative preferred
    // index matches none.
    bool bold = action.style == UIAlertActionStyle::Cancel || static_cast<int>(index) == alert.preferredActionIndex();
    UIColor color = action.style == UIAlertActionStyle::Destructive ? palette.red : palette.tint;
    drawTextLine(canvas, action.title, button, TextStyle{17, bold ? 600 : 400, color, TextAlignment::Center});
  }
}

}  // namespace

// The result tells whether a painter took the view, not whether anything became visible: a
// transparent bar without titles still returns true. The casts match subclasses as well.
bool paintSystemView(PictureCanvas& canvas, const UIView& view, const PaintContext& context) {
  if (auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
    paintNavigationBar(canvas, *bar, context);
    return true;
  }
  if (auto* bar = dynamic_cast<const UITabBar*>(&view)) {
    paintTabBar(canvas, *bar, context);
    return true;
  }
  if (auto* button = dynamic_cast<const UIButton*>(&view)) {
    paintButton(canvas, *button, context);
    return true;
  }
  // An alert is known by its controller, as its view has no type of its own to test. This comes
  // after the type checks, so a bar or button is painted as such whatever controller it reports. A
  // view without a controller fails the cast and falls through.
  if (auto* alert = dynamic_cast<const UIAlertController*>(view.viewController())) {
    paintAlert(canvas, *alert, view.bounds().size, context);
    return true;
  }
  return false;
}

}  // namespace zol::picture
