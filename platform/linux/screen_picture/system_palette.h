#pragma once
// The system colours UIKit resolves for light and dark appearance.

#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_status_bar.h"

namespace zol::picture {

struct SystemPalette {
  UIColor background;     // systemBackground
  UIColor label;          // label
  UIColor secondaryLabel; // secondaryLabel, opaque
  UIColor tint;           // systemBlue
  UIColor red;            // systemRed
  UIColor barBackground;  // the default bar material, opaque
  UIColor separator;      // the bars' shadow line
  UIColor alertBackground;
  UIColor dimming;        // behind alerts

  static SystemPalette forStyle(UIUserInterfaceStyle style) {
    if (style == UIUserInterfaceStyle::Dark) {
      return {{0, 0, 0, 1},          {1, 1, 1, 1},        {0.557, 0.557, 0.576, 1}, {0.039, 0.518, 1, 1},
              {1, 0.271, 0.227, 1},  {0.114, 0.114, 0.114, 1}, {1, 1, 1, 0.15},     {0.173, 0.173, 0.18, 1},
              {0, 0, 0, 0.48}};
    }
    return {{1, 1, 1, 1},           {0, 0, 0, 1},        {0.557, 0.557, 0.576, 1}, {0, 0.478, 1, 1},
            {1, 0.231, 0.188, 1},   {0.976, 0.976, 0.976, 1}, {0, 0, 0, 0.3},      {0.949, 0.949, 0.949, 1},
            {0, 0, 0, 0.2}};
  }
};

}  // namespace zol::picture
