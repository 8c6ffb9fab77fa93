#pragma once
// The view side of the runtime on the main thread: the component context that
// native views see, the mounting manager that applies the script's transactions
// and the root container. Main thread only; owned by the runtime.

#include <memory>

#include "platform/script/component_view.h"
#include "platform/script/mounting_manager.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol::jsc {

class JscRuntime;

class ViewLayer final : public ComponentContext {
 public:
  explicit ViewLayer(JscRuntime& runtime);

  Environment& environment() override;
  ModuleContext& moduleContext() override;
  void dispatchEvent(int tag, std::string handlerName, Value payload) override;
  ComponentView* componentForTag(int tag) override { return mounting_.componentForTag(tag); }
  void updateLayoutState(int tag, LayoutState state, LayoutStateCommit commit) override {
    mounting_.updateLayoutState(tag, state, commit);
  }

  MountingManager& mounting() { return mounting_; }
  // A controller whose view is the root container (tag kRootTag).
  std::shared_ptr<UIViewController> makeRootViewController();

 private:
  MountingManager::ComponentLookup findComponent(const std::string& componentName) const;

  JscRuntime& runtime_;
  MountingManager mounting_;
};

}  // namespace zol::jsc
