#pragma once
// How a "formSheet" screen's properties configure its sheet presentation controller:
// detents (custom detents by index from iOS 16, the system medium and large detents
// before), the initial detent (once per screen), grabber, corner radius, expansion
// when scrolled to the edge and the largest undimmed detent; and which index a
// selected detent reports. Main thread only. Invalid settings are logged and leave
// that setting as it was.

#include <string>
#include <vector>

#include "platform/uikit/ui_presentation_controller.h"
#include "screens/screen_properties.h"

namespace zol {

// Applies `properties` to `sheet`. `initialDetentApplied` is set by the first call
// whatever its outcome; later calls leave the selection to the user.
void configureFormSheet(UIPresentationController& sheet, const ScreenProperties& properties, bool iOS16,
                        bool& initialDetentApplied);

// "sheetAllowedDetents" is exactly [-1]: the sheet fits its content (iOS 16 and later).
bool fitsToContent(const ScreenProperties& properties);

// The index "sheetDetentChanged" reports for the selected detent: a custom detent's
// identifier is its index; a system detent counts by its place among the sheet's
// detents (medium 0, large 1 when both are offered).
int selectedDetentIndex(const UIPresentationController& sheet, const ScreenProperties& properties);

}  // namespace zol
