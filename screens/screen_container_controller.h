#pragma once
// The controllers of this subsystem that hold screens (the navigation stack's and the
// activity-state containers'): they name the screen currently shown, to which window
// trait queries are forwarded.

namespace zol {

class UIViewController;

class ScreenContainerController {
 public:
  virtual ~ScreenContainerController() = default;
  // The navigation controller's top controller; for a container the child whose screen
  // is on top (activity state 2), else its last child. Null when empty.
  virtual UIViewController* currentScreenController() const = 0;
  // True when the screens it holds commit their size and header offset to the layout
  // tree after each layout pass (the navigation stack and the tab bar do).
  virtual bool screensShareLayoutState() const { return false; }
};

}  // namespace zol
