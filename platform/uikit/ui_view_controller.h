#pragma once
// UIViewController of the headless UIKit model. Main thread only.
// A controller owns its view and its child controllers; parent and presenter are weak.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ui_view.h"
#include "platform/value.h"

namespace zol {

class UIViewController : public std::enable_shared_from_this<UIViewController> {
 public:
  UIViewController() = default;
  virtual ~UIViewController();
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  virtual std::string className() const { return "UIViewController"; }

  // Created by loadView() on first access.
  UIView& view();
  std::shared_ptr<UIView> viewPointer();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<UIView> view);

  UIViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
  // Containment; the caller adds the child's view and calls didMoveToParent as in UIKit.
  void addChildViewController(std::shared_ptr<UIViewController> child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(UIViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(UIViewController* /*parent*/) {}

  // Modal presentation. The completion runs exactly once, after the transition ended
  // (at once without animation).
  UIViewController* presentedViewController() const { return presented_.get(); }
  UIViewController* presentingViewController() const { return presenting_; }
  virtual void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                     std::function<void()> completion = nullptr);
  // Dismisses the controller this one presents (or, when it presents none, itself).
  virtual void dismissViewController(bool animated, std::function<void()> completion = nullptr);

  // Extra facts for the device-control "describe" answer.
  virtual Value describeDetails() const { return Value::object(); }

  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

 protected:
  virtual void loadView();

  std::shared_ptr<UIViewController> presented_;
  UIViewController* presenting_ = nullptr;

 private:
  std::shared_ptr<UIView> view_;
  UIViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<UIViewController>> children_;
};

}  // namespace zol
