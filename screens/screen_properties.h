#pragma once
// The properties of a screen (PageView, ModalPageView) with their defaults, the
// enumerations the script application names by string, and the tables that map them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/ui_interface_orientation.h"
#include "platform/uikit/ui_modal_presentation.h"
#include "platform/uikit/ui_status_bar.h"

namespace zol {

enum class StackPresentation {
  Push,
  Modal,
  TransparentModal,
  ContainedModal,
  ContainedTransparentModal,
  FullScreenModal,
  FormSheet,
  PageSheet,
};

enum class StackAnimation {
  Default,
  SlideFromRight,
  IosFromRight,
  Flip,
  SimplePush,
  None,
  Fade,
  SlideFromLeft,
  IosFromLeft,
  SlideFromBottom,
  FadeFromBottom,
};

enum class ReplaceAnimation { Pop, Push };
enum class SwipeDirection { Horizontal, Vertical };
enum class FullScreenSwipe { Undefined, False, True };
enum class ScrollEdgeEffect { Automatic, Hard, Soft, Hidden };

std::optional<StackPresentation> parseStackPresentation(std::string_view text);
std::optional<StackAnimation> parseStackAnimation(std::string_view text);
std::optional<ReplaceAnimation> parseReplaceAnimation(std::string_view text);
std::optional<SwipeDirection> parseSwipeDirection(std::string_view text);
std::optional<FullScreenSwipe> parseFullScreenSwipe(std::string_view text);
std::optional<ScrollEdgeEffect> parseScrollEdgeEffect(std::string_view text);
std::string_view stackPresentationName(StackPresentation presentation);
std::string_view stackAnimationName(StackAnimation animation);

// Every kind but "push" is presented modally.
constexpr bool isModal(StackPresentation presentation) { return presentation != StackPresentation::Push; }
UIModalPresentationStyle modalPresentationStyleFor(StackPresentation presentation);
// "flip" and "fade" set a transition style; the others keep the system default.
UIModalTransitionStyle modalTransitionStyleFor(StackAnimation animation);
// Everything but "default", its aliases and "flip" is played by the stack's animator.
bool isCustomAnimation(StackAnimation animation);

// "screenOrientation": any other text, "" included, allows all but upside down.
UIInterfaceOrientationMask orientationMaskFor(std::string_view screenOrientation);
// "statusBarStyle": "dark", "light", "auto" and "inverted"; anything else is "auto".
UIStatusBarStyle statusBarStyleFor(std::string_view style, UIUserInterfaceStyle appearance);
// "statusBarAnimation": "none", "fade", "slide"; anything else is "none".
UIStatusBarAnimation statusBarAnimationFor(std::string_view animation);

struct GestureResponseDistance {
  double start = 0;
  double end = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(const GestureResponseDistance&, const GestureResponseDistance&) = default;
};

struct ScreenProperties {
  std::string screenId;
  StackPresentation stackPresentation = StackPresentation::Push;
  StackAnimation stackAnimation = StackAnimation::Default;
  int transitionDuration = 500;
  ReplaceAnimation replaceAnimation = ReplaceAnimation::Pop;
  bool gestureEnabled = true;
  FullScreenSwipe fullScreenSwipeEnabled = FullScreenSwipe::Undefined;
  bool fullScreenSwipeShadowEnabled = true;
  bool customAnimationOnSwipe = false;
  SwipeDirection swipeDirection = SwipeDirection::Horizontal;
  GestureResponseDistance gestureResponseDistance;
  bool hideKeyboardOnSwipe = false;
  bool preventNativeDismiss = false;
  bool statusBarHidden = false;
  std::string statusBarStyle;
  std::string statusBarAnimation;
  std::string screenOrientation;
  bool homeIndicatorHidden = false;
  std::vector<double> sheetAllowedDetents;
  int sheetLargestUndimmedDetent = -1;
  bool sheetGrabberVisible = false;
  double sheetCornerRadius = -1;
  bool sheetExpandsWhenScrolledToEdge = false;
  int sheetInitialDetent = 0;
  ScrollEdgeEffect bottomScrollEdgeEffect = ScrollEdgeEffect::Automatic;
  ScrollEdgeEffect leftScrollEdgeEffect = ScrollEdgeEffect::Automatic;
  ScrollEdgeEffect rightScrollEdgeEffect = ScrollEdgeEffect::Automatic;
  ScrollEdgeEffect topScrollEdgeEffect = ScrollEdgeEffect::Automatic;
  bool synchronousShadowStateUpdatesEnabled = false;
  bool ios26AllowInteractionsDuringTransition = true;
};

}  // namespace zol
