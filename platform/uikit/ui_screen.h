#pragma once
// UIScreen.mainScreen: bounds and scale from the device profile.

#include "platform/device_profile.h"
#include "platform/uikit/geometry.h"

namespace zol {

class UIScreen {
 public:
  explicit UIScreen(const DeviceProfile& profile) : profile_(profile) {}
  Rect bounds() const { return Rect::make(0, 0, profile_.screen.width, profile_.screen.height); }
  double scale() const { return profile_.screen.scale; }

 private:
  const DeviceProfile& profile_;
};

}  // namespace zol
