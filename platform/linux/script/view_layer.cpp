/*
 * Connects the mounted views to the runtime. Environment, module context and view events are
 * forwarded to the runtime, while the mounting manager calls back into findComponent to turn a
 * component name into a view class. The root container is made here with a touch handler bound to
 * this layer.
 */
#include "platform/linux/script/view_layer.h"

#include "platform/linux/script/jsc_runtime.h"
#include "platform/script/class_registry.h"

namespace zol::jsc {

ViewLayer::ViewLayer(JscRuntime& runtime)
    : runtime_(runtime), mounting_(*this, [this](const std::string& name) { return findComponent(name); }) {}

ViewLayer::~ViewLayer() {
  if (rootTouchHandler_) rootTouchHandler_->detachFromView();
}

Environment& ViewLayer::environment() { return runtime_.environment(); }

ModuleContext& ViewLayer::moduleContext() { return runtime_; }

void ViewLayer::dispatchEvent(int tag, std::string handlerName, Value payload) {
  runtime_.dispatchViewEvent(tag, std::move(handlerName), std::move(payload));
}

std::shared_ptr<UIViewController> ViewLayer::makeRootViewController() {
  ComponentView& root = mounting_.createRoot(kRootTag);
  // The previous handler leaves its view before its replacement is made, so one root handler is
  // attached at a time.
  if (rootTouchHandler_) rootTouchHandler_->detachFromView();
  rootTouchHandler_ = TouchHandler::create(*this);
  rootTouchHandler_->attachToView(root.view());
  auto controller = std::make_shared<UIViewController>();
  controller->setView(root.viewPointer());
  return controller;
}

MountingManager::ComponentLookup ViewLayer::findComponent(const std::string& componentName) const {
  // Checked first, so neither the provider nor the registry can replace this name.
  if (componentName == "View") return {nullptr, true};
  if (const auto& provider = runtime_.capabilityProvider()) {
    for (const auto& [name, viewClass] : provider->componentClasses())
      if (name == componentName) return {viewClass, true};
  }
  if (const ViewClass* viewClass = ClassRegistry::shared().viewClass(componentName)) return {viewClass, true};
  return {nullptr, false};
}

}  // namespace zol::jsc
