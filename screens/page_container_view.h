#pragma once
// PageContainerView: shows its PageViews by activity state (0 hidden, 1 on its way,
// 2 on top) without navigation; NavigationPageContainerView shows the single screen on
// top in a navigation controller with its bar hidden. Main thread only.

#include <memory>
#include <set>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol {

class PageView;

class PageContainerView : public ComponentView {
 public:
  PageContainerView(ComponentContext& context, int tag);
  ~PageContainerView() override;

  UIView& view() override { return *view_; }
  UIViewController& containerController() const { return *controller_; }
  const std::vector<PageView*>& screens() const { return children_; }
  bool isAttached(const PageView* screen) const { return attached_.count(screen) > 0; }

  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  // The container goes: its controller leaves its parent, so an emptied container
  // never decides the window traits.
  void invalidate() override;
  // A child was mounted or unmounted, or its activity state changed.
  void childrenDidChange();
  void forgetScreen(const PageView* screen);

 protected:
  PageContainerView(ComponentContext& context, int tag, std::shared_ptr<UIViewController> controller,
                    std::string className);
  virtual void updateContainer();
  void dismissPresentedAfterChange();

  std::vector<PageView*> children_;
  std::set<const PageView*> attached_;

 private:
  void attachToAncestor();
  void detachFromAncestor();
  void layoutChildren();
  void detach(const PageView* screen);

  std::shared_ptr<UIView> view_;
  std::shared_ptr<UIViewController> controller_;
  bool invalidated_ = false;
};

class NavigationPageContainerView : public PageContainerView {
 public:
  NavigationPageContainerView(ComponentContext& context, int tag);

 protected:
  void updateContainer() override;
};

}  // namespace zol
