#pragma once
// UIModalPresentationStyle and UIModalTransitionStyle.

namespace zol {

enum class UIModalPresentationStyle {
  Automatic,
  FullScreen,
  PageSheet,
  FormSheet,
  CurrentContext,
  OverFullScreen,
  OverCurrentContext,
};

enum class UIModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };

// Full-screen and current-context presentations hide the presenter, which then gets
// disappearance callbacks; the others leave it visible.
constexpr bool presentationHidesPresenter(UIModalPresentationStyle style) {
  return style == UIModalPresentationStyle::FullScreen || style == UIModalPresentationStyle::CurrentContext;
}

constexpr bool presentationIsSheet(UIModalPresentationStyle style) {
  return style == UIModalPresentationStyle::Automatic || style == UIModalPresentationStyle::PageSheet ||
         style == UIModalPresentationStyle::FormSheet;
}

}  // namespace zol
