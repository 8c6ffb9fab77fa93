/*
 * Gives each orientation one bit, joins bits into masks of allowed orientations, and converts
 * orientations to and from their text names. The mask constants and maskContains are both built on
 * maskOf, so the enum's numbers serve as bit positions. Everything here is constexpr and keeps no
 * state.
 */
#pragma once
// Interface orientations and their masks (UIInterfaceOrientation[Mask]). The device
// orientation of the model is expressed in the same terms; Unknown stands for unknown,
// face up and face down.

#include <cstdint>
#include <string_view>

namespace zol {

// The numbers are shift counts for maskOf, so changing one moves its bit in the masks.
// LandscapeLeft is 4 and LandscapeRight 3, against the order of declaration.
enum class UIInterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };

using UIInterfaceOrientationMask = std::uint32_t;

// Portrait (1) gives 1 << 1 = 2, PortraitUpsideDown 4, LandscapeRight 8 and LandscapeLeft 16.
// Unknown gives an empty mask instead of bit 0, so adding it to a mask changes nothing.
constexpr UIInterfaceOrientationMask maskOf(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientation::Unknown ? 0u : (1u << static_cast<int>(orientation));
}

inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskPortrait = maskOf(UIInterfaceOrientation::Portrait);
inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskPortraitUpsideDown =
    maskOf(UIInterfaceOrientation::PortraitUpsideDown);
inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskLandscapeLeft =
    maskOf(UIInterfaceOrientation::LandscapeLeft);
inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskLandscapeRight =
    maskOf(UIInterfaceOrientation::LandscapeRight);
// 16 | 8 = 24.
inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskLandscape =
    kUIInterfaceOrientationMaskLandscapeLeft | kUIInterfaceOrientationMaskLandscapeRight;
inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskAll =
    kUIInterfaceOrientationMaskPortrait | kUIInterfaceOrientationMaskPortraitUpsideDown |
    kUIInterfaceOrientationMaskLandscape;
// All is 2 | 4 | 24 = 30; clearing the upside-down bit 4 leaves 26.
inline constexpr UIInterfaceOrientationMask kUIInterfaceOrientationMaskAllButUpsideDown =
    kUIInterfaceOrientationMaskAll & ~kUIInterfaceOrientationMaskPortraitUpsideDown;

// Unknown is in no mask. For example, mask 26 with PortraitUpsideDown gives 26 & 4 = 0, so false.
constexpr bool maskContains(UIInterfaceOrientationMask mask, UIInterfaceOrientation orientation) {
  return orientation != UIInterfaceOrientation::Unknown && (mask & maskOf(orientation)) != 0;
}

constexpr bool isLandscape(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientation::LandscapeLeft || orientation == UIInterfaceOrientation::LandscapeRight;
}

// "portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"; Unknown otherwise.
constexpr UIInterfaceOrientation orientationFromName(std::string_view name) {
  if (name == "portrait") return UIInterfaceOrientation::Portrait;
  if (name == "portraitUpsideDown") return UIInterfaceOrientation::PortraitUpsideDown;
  if (name == "landscapeLeft") return UIInterfaceOrientation::LandscapeLeft;
  if (name == "landscapeRight") return UIInterfaceOrientation::LandscapeRight;
  return UIInterfaceOrientation::Unknown;
}

// Unknown becomes "unknown", which orientationFromName turns back into Unknown, so each enumerator
// survives the round trip.
constexpr std::string_view orientationName(UIInterfaceOrientation orientation) {
  switch (orientation) {
    case UIInterfaceOrientation::Portrait:
      return "portrait";
    case UIInterfaceOrientation::PortraitUpsideDown:
      return "portraitUpsideDown";
    case UIInterfaceOrientation::LandscapeLeft:
      return "landscapeLeft";
    case UIInterfaceOrientation::LandscapeRight:
      return "landscapeRight";
    case UIInterfaceOrientation::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace zol
