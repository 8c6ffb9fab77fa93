/*
 * Builds the tab bar's look by laying the script's values over a default UITabBarAppearance. The
 * top-level colours and the blur are handled first, then the three item layouts, each of which
 * runs its four item states through the same routine. A value that is absent or unusable mostly
 * leaves the default standing, so a partial object is fine; the blur is stricter, since a bad
 * value there removes the effect.
 */
#include "screens/tab_appearance.h"

#include "platform/log.h"
#include "screens/header_properties.h"
#include "screens/script_values.h"

namespace zol {

namespace {
// Overrides only what the object carries; a state that is missing or not an object keeps its
// defaults.
void applyState(UITabBarItemStateAppearance& state, const Value& object) {
  if (!object.is_object()) return;
  auto family = member(object, "tabBarItemTitleFontFamily");
  auto size = member(object, "tabBarItemTitleFontSize");
  auto weight = member(object, "tabBarItemTitleFontWeight");
  auto style = member(object, "tabBarItemTitleFontStyle");
  if (!family.is_null() || !size.is_null() || !weight.is_null() || !style.is_null()) {
    // A partial font is completed from the one already set, or from the 10-point system font. With
    // only a size of 12 given, family and weight stay and just the size changes.
    UIFont current = state.titleTextAttributes.font.value_or(UIFont::systemFont(10));
    state.titleTextAttributes.font = buildFont(nonEmptyString(family) ? nonEmptyString(family) : std::optional(current.family),
                                               numberOr(size, current.size),
                                               nonEmptyString(weight) ? nonEmptyString(weight) : std::optional(current.weight));
  }
  if (auto color = colorFromValue(member(object, "tabBarItemTitleFontColor"))) state.titleTextAttributes.foregroundColor = color;
  if (auto color = colorFromValue(member(object, "tabBarItemBadgeBackgroundColor"))) state.badgeBackgroundColor = color;
  if (auto color = colorFromValue(member(object, "tabBarItemIconColor"))) state.iconColor = color;
  const Value& offset = member(object, "tabBarItemTitlePositionAdjustment");
  if (offset.is_object()) {
    // An axis left out becomes 0 and does not keep its earlier value: {"vertical": 4} gives an
    // offset of (0, 4).
    state.titlePositionAdjustment = UIOffset{numberOr(member(offset, "horizontal"), 0), numberOr(member(offset, "vertical"), 0)};
  }
}

void applyItem(UITabBarItemAppearance& item, const Value& object) {
  applyState(item.normal, member(object, "normal"));
  applyState(item.selected, member(object, "selected"));
  applyState(item.focused, member(object, "focused"));
  applyState(item.disabled, member(object, "disabled"));
}
}  // namespace

UITabBarAppearance buildTabBarAppearance(const Value& object) {
  UITabBarAppearance appearance;
  if (!object.is_object()) return appearance;
  if (auto color = colorFromValue(member(object, "tabBarBackgroundColor"))) appearance.backgroundColor = color;
  // Presence matters here: without the key the default effect stays, while a key holding null or
  // any other non-string removes it.
  if (object.contains("tabBarBlurEffect")) {
    const Value& blur = member(object, "tabBarBlurEffect");
    if (!blur.is_string() || blur == "none") {
      // "systemDefault" matches neither this branch nor the next, which is how it leaves the
      // default effect in place.
      appearance.backgroundEffect.reset();
    } else if (blur != "systemDefault") {
      if (isBlurEffectStyleName(blur.get<std::string>())) {
        appearance.backgroundEffect = blur.get<std::string>();
      } else {
        log::warning("TabPageView", "Unsupported blur effect style: " + blur.get<std::string>());
        appearance.backgroundEffect.reset();
      }
    }
  }
  if (auto color = colorFromValue(member(object, "tabBarShadowColor"))) appearance.shadowColor = color;
  applyItem(appearance.stackedLayoutAppearance, member(object, "stacked"));
  applyItem(appearance.inlineLayoutAppearance, member(object, "inline"));
  applyItem(appearance.compactInlineLayoutAppearance, member(object, "compactInline"));
  return appearance;
}

}  // namespace zol
