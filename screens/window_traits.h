#pragma once
// The window traits the screen on top decides: status bar style, animation and
// visibility, home indicator and interface orientation. Main thread only.

#include "platform/environment.h"
#include "platform/uikit/ui_window.h"

namespace zol {

class PageController;

enum class ScreenTrait { StatusBarStyle, StatusBarAnimation, StatusBarHidden, Orientation, HomeIndicator };

// The screen that decides `trait` when the search starts at `start`, or null.
PageController* traitOwner(const PageController& start, ScreenTrait trait);

// Logs the Info.plist message when view-controller-based status bar appearance is off.
void checkStatusBarAppearanceKey(const Environment& environment);
// Asks the root view controller to update the status bar inside a 0.4 s animation.
void updateStatusBarAppearance(UIWindow& window);
void updateHomeIndicator(UIWindow& window);
// Queues the orientation check on the main queue; the window may go meanwhile.
void enforceOrientation(Environment& environment, UIWindow& window);
// All three.
void updateWindowTraits(Environment& environment, UIWindow& window);

inline constexpr const char* kStatusBarAppearanceMessage =
    "If you want to change the appearance of status bar, you have to change     "
    "UIViewControllerBasedStatusBarAppearance key in the Info.plist to YES";

}  // namespace zol
