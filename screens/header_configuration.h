#pragma once
// What a screen asks of its header configuration child (the PageHeaderView
// component implements it) when it lays out its content below the header.
// Main thread only. The screen holds it weakly from mount to unmount.

namespace zol {

class UINavigationController;
class UIViewController;

class HeaderConfiguration {
 public:
  virtual ~HeaderConfiguration() = default;
  // A large title or a translucent bar lies over the content instead of above it.
  virtual bool largeTitle() const = 0;
  virtual bool translucent() const = 0;
  // After each layout pass of the navigation controller whose top screen this is.
  virtual void navigationDidLayout(UINavigationController& /*navigation*/) {}
  // The screen, shown by `controller`, leaves its stack in the view layer's current
  // transaction (nothing of it applied yet).
  virtual void screenWillUnmountInCurrentTransaction(UIViewController& /*controller*/) {}
};

}  // namespace zol
