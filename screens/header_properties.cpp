/*
 * Converts loosely typed script values into the typed fields of HeaderProperties, one property per
 * call. Each branch of apply matches a name and normalises its value, through the shared script
 * helpers or the small local ones for sizes and lists. A null value brings a property back to its
 * default, so removing a property and never setting it end in the same state. For the properties
 * with a fixed set of names, a value that is not recognised leaves the stored one untouched.
 */
#include "screens/header_properties.h"

#include <array>

#include "screens/script_values.h"

namespace zol {

namespace {
constexpr std::string_view kComponent = "PageHeaderView";

// The array size must equal the number of names. A larger size would leave empty entries at the
// end, and isBlurEffectStyleName would then accept an empty string.
constexpr std::array<std::string_view, 20> kBlurNames{
    "extraLight", "light", "dark", "regular", "prominent",
    "systemUltraThinMaterial", "systemThinMaterial", "systemMaterial", "systemThickMaterial", "systemChromeMaterial",
    "systemUltraThinMaterialLight", "systemThinMaterialLight", "systemMaterialLight", "systemThickMaterialLight",
    "systemChromeMaterialLight",
    "systemUltraThinMaterialDark", "systemThinMaterialDark", "systemMaterialDark", "systemThickMaterialDark",
    "systemChromeMaterialDark"};

// Zero, negative and non-numeric sizes all become none, so code that reads the size falls back to
// its own default, such as 17 for a title.
std::optional<double> positiveSize(const Value& value) {
  double size = numberOr(value, 0);
  return size > 0 ? std::optional<double>(size) : std::nullopt;
}

// The result is an array whatever comes in, so a null or malformed list clears the buttons. The
// order of the dictionaries is kept.
Value dictionariesOnly(const Value& value) {
  Value list = Value::array();
  if (!value.is_array()) return list;
  for (const auto& element : value) {
    if (element.is_object()) list.push_back(element);
  }
  return list;
}
}  // namespace

// An exact, case-sensitive comparison: "dark" is accepted, "Dark" is not.
bool isBlurEffectStyleName(std::string_view name) {
  for (std::string_view known : kBlurNames) {
    if (known == name) return true;
  }
  return false;
}

// A property may arrive in any order, since no branch reads another field. Among the plain
// booleans, backTitleVisible is the one whose default is true.
void HeaderProperties::apply(std::string_view name, const Value& value) {
  if (name == "hidden") hidden = boolOr(value, false);
  else if (name == "title") title = stringOr(value);
  else if (name == "titleFontFamily") titleFontFamily = nonEmptyString(value);
  else if (name == "titleFontSize") titleFontSize = positiveSize(value);
  else if (name == "titleFontWeight") titleFontWeight = nonEmptyString(value);
  else if (name == "titleColor") titleColor = colorFromValue(value);
  else if (name == "largeTitle") largeTitle = boolOr(value, false);
  else if (name == "largeTitleFontFamily") largeTitleFontFamily = nonEmptyString(value);
  else if (name == "largeTitleFontSize") largeTitleFontSize = positiveSize(value);
  else if (name == "largeTitleFontWeight") largeTitleFontWeight = nonEmptyString(value);
  else if (name == "largeTitleColor") largeTitleColor = colorFromValue(value);
  else if (name == "largeTitleBackgroundColor") largeTitleBackgroundColor = colorFromValue(value);
  else if (name == "largeTitleHideShadow") largeTitleHideShadow = boolOr(value, false);
  else if (name == "backgroundColor") backgroundColor = colorFromValue(value);
  else if (name == "hideShadow") hideShadow = boolOr(value, false);
  else if (name == "translucent") translucent = boolOr(value, false);
  else if (name == "color") color = colorFromValue(value);
  else if (name == "backTitle") backTitle = nonEmptyString(value);
  else if (name == "backTitleFontFamily") backTitleFontFamily = nonEmptyString(value);
  else if (name == "backTitleFontSize") backTitleFontSize = positiveSize(value);
  else if (name == "backTitleVisible") backTitleVisible = boolOr(value, true);
  else if (name == "disableBackButtonMenu") disableBackButtonMenu = boolOr(value, false);
  else if (name == "hideBackButton") hideBackButton = boolOr(value, false);
  else if (name == "backButtonInCustomView") backButtonInCustomView = boolOr(value, false);
  else if (name == "headerLeftBarButtonItems") headerLeftBarButtonItems = dictionariesOnly(value);
  else if (name == "headerRightBarButtonItems") headerRightBarButtonItems = dictionariesOnly(value);
  else if (name == "synchronousShadowStateUpdatesEnabled") synchronousShadowStateUpdatesEnabled = boolOr(value, false);
  else if (name == "blurEffect") {
    // "none" is not in the blur table, so it has to be caught before the name check.
    if (value.is_null() || value == "none") {
      blurEffect.reset();
    } else if (value.is_string() && isBlurEffectStyleName(value.get<std::string>())) {
      blurEffect = value.get<std::string>();
    } else {
      // The result is not used: the stored blur stays as it was.
      enumerationIndex(kComponent, name, value, {}, 0);
    }
  } else if (name == "backButtonDisplayMode") {
    // The index is cast straight to the enumeration, so the order of these names must follow the
    // order of its values.
    if (auto index = enumerationIndex(kComponent, name, value, {"default", "generic", "minimal"}, 0)) {
      backButtonDisplayMode = static_cast<UINavigationItemBackButtonDisplayMode>(*index);
    }
  } else if (name == "direction") {
    if (auto index = enumerationIndex(kComponent, name, value, {"ltr", "rtl"}, 0)) {
      // Null has to be told apart from index 0, which would otherwise force left-to-right where no
      // direction was asked for.
      direction = value.is_null() ? std::nullopt
                                  : std::optional(*index == 0 ? UISemanticContentAttribute::ForceLeftToRight
                                                              : UISemanticContentAttribute::ForceRightToLeft);
    }
  } else if (name == "userInterfaceStyle") {
    // As with the display mode, the names must stay in the order of the enumeration they are cast
    // to.
    if (auto index = enumerationIndex(kComponent, name, value, {"unspecified", "light", "dark"}, 0)) {
      userInterfaceStyle = static_cast<UIUserInterfaceStyle>(*index);
    }
  }
}

}  // namespace zol
