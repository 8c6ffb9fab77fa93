/*
 * Translates the texts the script application uses for screen options into enumerators and UIKit
 * values. Constant tables pair each text with its value, and one generic search reads them all;
 * for presentations and animations a reverse search over the same table gives the text back. The
 * parse functions answer unknown text with nullopt and leave the fallback to the caller, while the
 * orientation and status bar functions choose a default themselves. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "screens/screen_properties.h"

#include <array>
#include <utility>

namespace zol {

namespace {
// Compares whole texts in table order, case included: "fade" finds StackAnimation::Fade, while
// "Fade" finds nothing.
template <typename E, std::size_t N>
std::optional<E> lookup(const std::array<std::pair<std::string_view, E>, N>& table, std::string_view text) {
  for (const auto& [name, value] : table) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// The view returned points into the table's string literals, so it stays valid for the whole run.
// An enumerator without a row gives "" instead of failing.
template <typename E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<std::string_view, E>, N>& table, E value) {
  for (const auto& [name, entry] : table) {
    if (entry == value) return name;
  }
  return "";
}

// The size must equal the number of rows. One row too many does not compile, but one too few
// leaves a row with empty text and enumerator 0, and "" would then parse as Push. The same holds
// for the tables below, with their own first enumerators.
constexpr std::array<std::pair<std::string_view, StackPresentation>, 8> kPresentations{{
    {"push", StackPresentation::Push},
    {"modal", StackPresentation::Modal},
    {"transparentModal", StackPresentation::TransparentModal},
    {"containedModal", StackPresentation::ContainedModal},
    {"containedTransparentModal", StackPresentation::ContainedTransparentModal},
    {"fullScreenModal", StackPresentation::FullScreenModal},
    {"formSheet", StackPresentation::FormSheet},
    {"pageSheet", StackPresentation::PageSheet},
}};

// "slide_from_right" and "ios_from_right" have enumerators of their own, so stackAnimationName
// gives back exactly the text that was parsed.
constexpr std::array<std::pair<std::string_view, StackAnimation>, 11> kAnimations{{
    {"default", StackAnimation::Default},
    {"slide_from_right", StackAnimation::SlideFromRight},
    {"ios_from_right", StackAnimation::IosFromRight},
    {"flip", StackAnimation::Flip},
    {"simple_push", StackAnimation::SimplePush},
    {"none", StackAnimation::None},
    {"fade", StackAnimation::Fade},
    {"slide_from_left", StackAnimation::SlideFromLeft},
    {"ios_from_left", StackAnimation::IosFromLeft},
    {"slide_from_bottom", StackAnimation::SlideFromBottom},
    {"fade_from_bottom", StackAnimation::FadeFromBottom},
}};

constexpr std::array<std::pair<std::string_view, ReplaceAnimation>, 2> kReplaceAnimations{{
    {"pop", ReplaceAnimation::Pop},
    {"push", ReplaceAnimation::Push},
}};

constexpr std::array<std::pair<std::string_view, SwipeDirection>, 2> kSwipeDirections{{
    {"horizontal", SwipeDirection::Horizontal},
    {"vertical", SwipeDirection::Vertical},
}};

// These are texts, not booleans: the third value keeps "not chosen" apart from an explicit
// "false".
constexpr std::array<std::pair<std::string_view, FullScreenSwipe>, 3> kFullScreenSwipe{{
    {"undefined", FullScreenSwipe::Undefined},
    {"false", FullScreenSwipe::False},
    {"true", FullScreenSwipe::True},
}};

constexpr std::array<std::pair<std::string_view, ScrollEdgeEffect>, 4> kScrollEdgeEffects{{
    {"automatic", ScrollEdgeEffect::Automatic},
    {"hard", ScrollEdgeEffect::Hard},
    {"soft", ScrollEdgeEffect::Soft},
    {"hidden", ScrollEdgeEffect::Hidden},
}};

// "portrait" allows both upright and upside down, while "portrait_up" and "portrait_down" allow
// one each. "default" has the same mask that orientationMaskFor falls back to for unknown text.
constexpr std::array<std::pair<std::string_view, UIInterfaceOrientationMask>, 8> kOrientations{{
    {"default", kUIInterfaceOrientationMaskAllButUpsideDown},
    {"all", kUIInterfaceOrientationMaskAll},
    {"portrait", kUIInterfaceOrientationMaskPortrait | kUIInterfaceOrientationMaskPortraitUpsideDown},
    {"portrait_up", kUIInterfaceOrientationMaskPortrait},
    {"portrait_down", kUIInterfaceOrientationMaskPortraitUpsideDown},
    {"landscape", kUIInterfaceOrientationMaskLandscape},
    {"landscape_left", kUIInterfaceOrientationMaskLandscapeLeft},
    {"landscape_right", kUIInterfaceOrientationMaskLandscapeRight},
}};
}  // namespace

std::optional<StackPresentation> parseStackPresentation(std::string_view text) { return lookup(kPresentations, text); }
std::optional<StackAnimation> parseStackAnimation(std::string_view text) { return lookup(kAnimations, text); }
std::optional<ReplaceAnimation> parseReplaceAnimation(std::string_view text) {
  return lookup(kReplaceAnimations, text);
}
std::optional<SwipeDirection> parseSwipeDirection(std::string_view text) { return lookup(kSwipeDirections, text); }
std::optional<FullScreenSwipe> parseFullScreenSwipe(std::string_view text) { return lookup(kFullScreenSwipe, text); }
std::optional<ScrollEdgeEffect> parseScrollEdgeEffect(std::string_view text) {
  return lookup(kScrollEdgeEffects, text);
}
std::string_view stackPresentationName(StackPresentation presentation) { return nameOf(kPresentations, presentation); }
std::string_view stackAnimationName(StackAnimation animation) { return nameOf(kAnimations, animation); }

UIModalPresentationStyle modalPresentationStyleFor(StackPresentation presentation) {
  switch (presentation) {
    case StackPresentation::TransparentModal:
      return UIModalPresentationStyle::OverFullScreen;
    case StackPresentation::ContainedModal:
      return UIModalPresentationStyle::CurrentContext;
    case StackPresentation::ContainedTransparentModal:
      return UIModalPresentationStyle::OverCurrentContext;
    case StackPresentation::FullScreenModal:
      return UIModalPresentationStyle::FullScreen;
    case StackPresentation::FormSheet:
      return UIModalPresentationStyle::FormSheet;
    case StackPresentation::PageSheet:
      return UIModalPresentationStyle::PageSheet;
    // These two name no style of their own and fall out of the switch to Automatic, which leaves
    // the choice to UIKit. Without a default label, the compiler can warn when a new enumerator is
    // not handled here.
    case StackPresentation::Push:
    case StackPresentation::Modal:
      break;
  }
  return UIModalPresentationStyle::Automatic;
}

// Slide animations get CoverVertical too, so SlideFromLeft and Default give the same result here.
UIModalTransitionStyle modalTransitionStyleFor(StackAnimation animation) {
  if (animation == StackAnimation::Flip) return UIModalTransitionStyle::FlipHorizontal;
  if (animation == StackAnimation::Fade) return UIModalTransitionStyle::CrossDissolve;
  return UIModalTransitionStyle::CoverVertical;
}

bool isCustomAnimation(StackAnimation animation) {
  switch (animation) {
    case StackAnimation::Default:
    case StackAnimation::SlideFromRight:
    case StackAnimation::IosFromRight:
    case StackAnimation::Flip:
      return false;
    // An enumerator added later counts as custom unless it is listed above. None lands here too,
    // so isCustomAnimation(StackAnimation::None) is true.
    default:
      return true;
  }
}

UIInterfaceOrientationMask orientationMaskFor(std::string_view screenOrientation) {
  return lookup(kOrientations, screenOrientation).value_or(kUIInterfaceOrientationMaskAllButUpsideDown);
}

// "dark" and "light" name the colour of the bar's content and ignore the appearance. The other
// texts follow it: under a dark appearance "auto" gives LightContent and "inverted" gives
// DarkContent. Any appearance but Dark is treated as light.
UIStatusBarStyle statusBarStyleFor(std::string_view style, UIUserInterfaceStyle appearance) {
  bool dark = appearance == UIUserInterfaceStyle::Dark;
  if (style == "dark") return UIStatusBarStyle::DarkContent;
  if (style == "light") return UIStatusBarStyle::LightContent;
  if (style == "inverted") return dark ? UIStatusBarStyle::DarkContent : UIStatusBarStyle::LightContent;
  return dark ? UIStatusBarStyle::LightContent : UIStatusBarStyle::DarkContent;
}

UIStatusBarAnimation statusBarAnimationFor(std::string_view animation) {
  if (animation == "fade") return UIStatusBarAnimation::Fade;
  if (animation == "slide") return UIStatusBarAnimation::Slide;
  return UIStatusBarAnimation::None;
}

}  // namespace zol
