/*
 * Translates stored header properties into the appearances a navigation bar uses. The standard
 * appearance is built up in order: background first, then blur and shadow, then title fonts and
 * the back image. The scroll-edge appearance starts as a copy of that result, so whatever the
 * large-title properties leave unset carries over from the standard bar.
 */
#include "screens/header_appearance.h"

#include "screens/script_values.h"

namespace zol {

namespace {
constexpr double kTitleSize = 17;
constexpr double kLargeTitleSize = 34;

// Only an alpha of exactly 0 selects the transparent bar; 0.01, or no colour at all, takes the
// opaque one. The colour is assigned last because the configure calls reset the background.
void configureBackground(UINavigationBarAppearance& appearance, const std::optional<UIColor>& color, bool hideShadow) {
  if (color && color->alpha == 0) {
    appearance.configureWithTransparentBackground();
    // A transparent bar keeps its shadow line unless asked not to.
    if (!hideShadow) appearance.shadowColor = UINavigationBarAppearance::kDefaultShadowColor;
  } else {
    appearance.configureWithOpaqueBackground();
  }
  if (color) appearance.backgroundColor = color;
}
}  // namespace

UINavigationBarAppearance buildHeaderAppearance(const HeaderProperties& p, UIImagePointer backIndicator) {
  UINavigationBarAppearance appearance;
  configureBackground(appearance, p.backgroundColor, p.hideShadow);
  // Blur and shadow must follow configureBackground, whose configure calls would overwrite them.
  appearance.backgroundEffect = p.blurEffect;
  if (p.hideShadow) appearance.shadowColor.reset();

  // One property is enough to replace both colour and font: a title colour alone gives the bold
  // system font at 17.
  if (p.titleFontFamily || p.titleFontSize || p.titleFontWeight || p.titleColor) {
    appearance.titleTextAttributes.foregroundColor = p.titleColor;
    double size = p.titleFontSize.value_or(kTitleSize);
    appearance.titleTextAttributes.font = p.titleFontFamily || p.titleFontWeight
                                              ? buildFont(p.titleFontFamily, size, p.titleFontWeight)
                                              : UIFont::boldSystemFont(size);
  }
  // The plain title colour counts here too, as the fallback for a missing large title colour.
  if (p.largeTitleFontFamily || p.largeTitleFontSize || p.largeTitleFontWeight || p.largeTitleColor || p.titleColor) {
    appearance.largeTitleTextAttributes.foregroundColor = p.largeTitleColor ? p.largeTitleColor : p.titleColor;
    double size = p.largeTitleFontSize.value_or(kLargeTitleSize);
    appearance.largeTitleTextAttributes.font = p.largeTitleFontFamily || p.largeTitleFontWeight
                                                   ? buildFont(p.largeTitleFontFamily, size, p.largeTitleFontWeight)
                                                   : UIFont::systemFont(size, "bold");
  }
  if (backIndicator) {
    appearance.setBackIndicatorImage(backIndicator, backIndicator);
  } else {
    appearance.setBackIndicatorImage(nullptr, nullptr);
  }
  return appearance;
}

UINavigationBarAppearance buildScrollEdgeAppearance(const HeaderProperties& p, const UINavigationBarAppearance& standard) {
  UINavigationBarAppearance appearance = standard;
  if (p.largeTitleBackgroundColor) {
    if (p.largeTitleBackgroundColor->alpha == 0) {
      // A transparent background with no colour; the shadow follows the standard one.
      auto shadow = appearance.shadowColor;
      appearance.configureWithTransparentBackground();
      appearance.shadowColor = shadow;
    } else {
      appearance.backgroundColor = p.largeTitleBackgroundColor;
    }
  }
  // Runs last so that it also removes a shadow the transparent branch has just put back.
  if (p.largeTitleHideShadow) appearance.shadowColor.reset();
  return appearance;
}

}  // namespace zol
