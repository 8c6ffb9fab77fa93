#pragma once
// The host's answers to the script runtime's six capability questions. Each answer
// is built on its first query under a once-only guard and then never changes, so
// concurrent first queries from any thread build it once and every caller receives
// the same object. Owned by the ScriptHostDelegate; lives as long as the process.

#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "app/component_table.h"
#include "app/module_provider_table.h"
#include "platform/script/capability_provider.h"
#include "platform/script/class_registry.h"

namespace zol {

class CapabilityProvider : public CapabilityProviding {
 public:
  struct Tables {
    ModuleProviderConstants moduleProviders;
    std::span<const ComponentTableEntry> components;
    const ClassRegistry* registry;  // not owned; outlives the provider
  };

  // The host's own tables and the process-wide class registry.
  CapabilityProvider();
  explicit CapabilityProvider(Tables tables);

  const std::vector<std::string>& requestHandlerClasses() override;
  const std::vector<std::string>& imageDecoderClasses() override;
  const std::vector<std::string>& imageLoaderClasses() override;
  std::vector<std::string> mainQueueSetupModules() override;
  const ComponentClassTable& componentClasses() override;
  const ModuleProviderTable& moduleProviderTable() override;

 private:
  // A view class for a component whose own class is not in this program: a plain
  // view, with one warning when the first instance is made.
  const ViewClass* fallbackViewClass(std::string_view componentName);

  Tables tables_;

  std::once_flag requestHandlersOnce_;
  std::vector<std::string> requestHandlers_;
  std::once_flag imageDecodersOnce_;
  std::vector<std::string> imageDecoders_;
  std::once_flag imageLoadersOnce_;
  std::vector<std::string> imageLoaders_;
  std::once_flag componentsOnce_;
  ComponentClassTable components_;
  std::deque<ViewClass> fallbackViewClasses_;  // stable addresses for components_
  std::once_flag moduleProvidersOnce_;
  ModuleProviderTable moduleProviders_;
};

}  // namespace zol
