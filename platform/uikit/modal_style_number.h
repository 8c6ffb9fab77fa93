#pragma once
// UIKit's numbers for the modal presentation styles (UIModalPresentationStyle raw
// values), which the model's enumeration does not follow.

#include "platform/uikit/ui_modal_presentation.h"

namespace zol {

constexpr int modalPresentationStyleNumber(UIModalPresentationStyle style) {
  switch (style) {
    case UIModalPresentationStyle::FullScreen: return 0;
    case UIModalPresentationStyle::PageSheet: return 1;
    case UIModalPresentationStyle::FormSheet: return 2;
    case UIModalPresentationStyle::CurrentContext: return 3;
    case UIModalPresentationStyle::OverFullScreen: return 5;
    case UIModalPresentationStyle::OverCurrentContext: return 6;
    case UIModalPresentationStyle::Automatic: break;
  }
  return -2;
}

}  // namespace zol
