#pragma once
// UIWindow of the headless UIKit model. Main thread only.

#include <memory>

#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol {

class UIWindow : public UIView {
 public:
  // initWithFrame:
  explicit UIWindow(Rect frame);
  ~UIWindow() override;

  std::string className() const override { return "UIWindow"; }

  UIViewController* rootViewController() const { return rootViewController_.get(); }
  // Installs the controller's view as the window's only content view.
  void setRootViewController(std::shared_ptr<UIViewController> controller);

  bool isKeyWindow() const { return key_; }
  void makeKeyAndVisible();

 private:
  std::shared_ptr<UIViewController> rootViewController_;
  bool key_ = false;
};

}  // namespace zol
