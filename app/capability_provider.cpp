#include "app/capability_provider.h"

#include <memory>

#include "platform/log.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "CapabilityProvider";

}  // namespace

CapabilityProvider::CapabilityProvider()
    : CapabilityProvider(Tables{moduleProviderConstants(), componentTableEntries(), &ClassRegistry::shared()}) {}

CapabilityProvider::CapabilityProvider(Tables tables) : tables_(std::move(tables)) {}

const std::vector<std::string>& CapabilityProvider::requestHandlerClasses() {
  std::call_once(requestHandlersOnce_, [this] { requestHandlers_ = {}; });
  return requestHandlers_;
}

const std::vector<std::string>& CapabilityProvider::imageDecoderClasses() {
  std::call_once(imageDecodersOnce_, [this] { imageDecoders_ = {}; });
  return imageDecoders_;
}

const std::vector<std::string>& CapabilityProvider::imageLoaderClasses() {
  std::call_once(imageLoadersOnce_, [this] { imageLoaders_ = {}; });
  return imageLoaders_;
}

std::vector<std::string> CapabilityProvider::mainQueueSetupModules() { return {}; }

const ComponentClassTable& CapabilityProvider::componentClasses() {
  std::call_once(componentsOnce_, [this] {
    ComponentClassTable table;
    table.reserve(tables_.components.size());
    for (const auto& entry : tables_.components) {
      const ViewClass* viewClass = tables_.registry->viewClass(entry.viewClassName);
      if (!viewClass) viewClass = fallbackViewClass(entry.componentName);
      table.emplace_back(std::string(entry.componentName), viewClass);
    }
    components_ = std::move(table);
  });
  return components_;
}

const ViewClass* CapabilityProvider::fallbackViewClass(std::string_view componentName) {
  auto warnOnce = std::make_shared<std::once_flag>();
  std::string name(componentName);
  auto create = [name, warnOnce](ComponentContext& context, int tag) -> std::unique_ptr<ComponentView> {
    std::call_once(*warnOnce, [&] { log::warning(kLogCategory, "Component " + name + " is not available on this host"); });
    return std::make_unique<PlainComponentView>(context, tag, name);
  };
  fallbackViewClasses_.push_back(ViewClass{name, std::move(create), false});
  return &fallbackViewClasses_.back();
}

const ModuleProviderTable& CapabilityProvider::moduleProviderTable() {
  std::call_once(moduleProvidersOnce_, [this] {
    ModuleProviderTable table;
    table.reserve(tables_.moduleProviders.size());
    for (const auto& [moduleName, className] : tables_.moduleProviders) {
      const ModuleClass* moduleClass = tables_.registry->moduleClass(className);
      if (!moduleClass) {
        log::error(kLogCategory, "Module provider " + className + " cannot be found in the runtime");
        continue;
      }
      // Without an instance there is no operation table to hand the runtime.
      std::shared_ptr<NativeModule> provider = moduleClass->create ? moduleClass->create() : nullptr;
      if (!provider) {
        log::error(kLogCategory,
                   "Module provider " + className + " does not conform to the module provider protocol");
        continue;
      }
      table.emplace_back(moduleName, std::move(provider));
    }
    moduleProviders_ = std::move(table);
  });
  return moduleProviders_;
}

}  // namespace zol
