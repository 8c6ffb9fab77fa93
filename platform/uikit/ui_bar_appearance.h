/*
 * Holds the look of a navigation bar as plain fields, with two presets that each overwrite only
 * some of them, so the result of a preset can depend on what was set before.
 */
#pragma once
// UINavigationBarAppearance of the headless UIKit model: plain values, copied.

#include <optional>
#include <string>

#include "platform/uikit/ui_bar_button_item.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"

namespace zol {

// UIBlurEffectStyle by its UIKit name ("systemMaterialDark").
using UIBlurEffectStyleName = std::string;

struct UINavigationBarAppearance {
  enum class Background { Default, Opaque, Transparent };
  static inline const UIColor kDefaultShadowColor{0, 0, 0, 0.3};

  Background background = Background::Default;
  std::optional<UIColor> backgroundColor;
  // None: no blur effect.
  std::optional<UIBlurEffectStyleName> backgroundEffect = UIBlurEffectStyleName("systemChromeMaterial");
  std::optional<UIColor> shadowColor = kDefaultShadowColor;
  UITextAttributes titleTextAttributes;
  UITextAttributes largeTitleTextAttributes;
  UIImagePointer backIndicatorImage;
  UIImagePointer backIndicatorTransitionMaskImage;

  // Leaves backgroundEffect alone: a fresh appearance keeps its "systemChromeMaterial" blur, but
  // one that was made transparent first stays without blur.
  void configureWithOpaqueBackground() {
    background = Background::Opaque;
    backgroundColor = UIColor{1, 1, 1, 1};
    shadowColor = kDefaultShadowColor;
  }
  // Text attributes and back indicator images survive this call; only the background, its blur and
  // the shadow are cleared.
  void configureWithTransparentBackground() {
    background = Background::Transparent;
    backgroundColor.reset();
    backgroundEffect.reset();
    shadowColor.reset();
  }
  void setBackIndicatorImage(UIImagePointer image, UIImagePointer mask) {
    backIndicatorImage = std::move(image);
    backIndicatorTransitionMaskImage = std::move(mask);
  }
  Value describe() const;
};

}  // namespace zol
