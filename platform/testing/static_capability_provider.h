#pragma once
// A capability provider over fixed tables, for tests and benchmarks that start a
// script application without the host's registry.

#include <string>
#include <utility>
#include <vector>

#include "platform/script/capability_provider.h"

namespace zol {

class StaticCapabilityProvider : public CapabilityProviding {
 public:
  explicit StaticCapabilityProvider(ComponentClassTable components = {}, ModuleProviderTable modules = {})
      : components_(std::move(components)), modules_(std::move(modules)) {}

  const std::vector<std::string>& requestHandlerClasses() override { return empty_; }
  const std::vector<std::string>& imageDecoderClasses() override { return empty_; }
  const std::vector<std::string>& imageLoaderClasses() override { return empty_; }
  std::vector<std::string> mainQueueSetupModules() override { return {}; }
  const ComponentClassTable& componentClasses() override { return components_; }
  const ModuleProviderTable& moduleProviderTable() override { return modules_; }

 protected:
  ComponentClassTable components_;
  ModuleProviderTable modules_;

 private:
  std::vector<std::string> empty_;
};

}  // namespace zol
