#pragma once
// The view side of the runtime on the main thread: the component context that
// native views see, the mounting manager that applies the script's transactions
// and the root container. Main thread only; owned by the runtime.

#include <memory>

#include "platform/script/component_view.h"
#include "platform/script/mounting_manager.h"
#include "platform/script/touch_handler.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol::jsc {

class JscRuntime;

class ViewLayer final : public ComponentContext {
 public:
  explicit ViewLayer(JscRuntime& runtime);
  // The root view may outlive the layer (the window holds it): its touch handler leaves it.
  ~ViewLayer() override;

  Environment& environment() override;
  ModuleContext& moduleContext() override;
  void dispatchEvent(int tag, std::string handlerName, Value payload) override;
  ComponentView* componentForTag(int tag) override { return mounting_.componentForTag(tag); }
  void updateLayoutState(int tag, LayoutState state, LayoutStateCommit commit) override {
    mounting_.updateLayoutState(tag, state, commit);
  }
  void updateLayoutEdges(int tag, const LayoutEdges& edges) override { mounting_.updateLayoutEdges(tag, edges); }

  MountingManager& mounting() { return mounting_; }
  // A controller whose view is the root container (tag kRootTag), whose touches reach
  // the script application.
  std::shared_ptr<UIViewController> makeRootViewController();

 private:
  MountingManager::ComponentLookup findComponent(const std::string& componentName) const;

  JscRuntime& runtime_;
  MountingManager mounting_;
  std::shared_ptr<TouchHandler> rootTouchHandler_;
};

}  // namespace zol::jsc
