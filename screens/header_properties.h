#pragma once
// The properties of a PageHeaderView as stored: texts as none when empty, sizes as
// none when not positive, colours converted, bar-button lists reduced to their
// dictionaries. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/ui_bar_appearance.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_navigation_item.h"
#include "platform/value.h"

namespace zol {

struct HeaderProperties {
  bool hidden = false;
  std::string title;
  std::optional<std::string> titleFontFamily;
  std::optional<double> titleFontSize;
  std::optional<std::string> titleFontWeight;
  std::optional<UIColor> titleColor;
  bool largeTitle = false;
  std::optional<std::string> largeTitleFontFamily;
  std::optional<double> largeTitleFontSize;
  std::optional<std::string> largeTitleFontWeight;
  std::optional<UIColor> largeTitleColor;
  std::optional<UIColor> largeTitleBackgroundColor;
  bool largeTitleHideShadow = false;
  std::optional<UIColor> backgroundColor;
  std::optional<UIBlurEffectStyleName> blurEffect;  // none: "none"
  bool hideShadow = false;
  bool translucent = false;
  std::optional<UIColor> color;
  std::optional<std::string> backTitle;
  std::optional<std::string> backTitleFontFamily;
  std::optional<double> backTitleFontSize;
  bool backTitleVisible = true;
  UINavigationItemBackButtonDisplayMode backButtonDisplayMode = UINavigationItemBackButtonDisplayMode::Default;
  bool disableBackButtonMenu = false;
  bool hideBackButton = false;
  bool backButtonInCustomView = false;
  std::optional<UISemanticContentAttribute> direction;
  UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::Unspecified;
  Value headerLeftBarButtonItems = Value::array();
  Value headerRightBarButtonItems = Value::array();
  bool synchronousShadowStateUpdatesEnabled = false;

  // Stores one property (`value` null: its default). Unknown names are ignored.
  void apply(std::string_view name, const Value& value);
};

// The blur names a header or tab bar accepts, each a UIBlurEffectStyle of that name.
bool isBlurEffectStyleName(std::string_view name);

}  // namespace zol
