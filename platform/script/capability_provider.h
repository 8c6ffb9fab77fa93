#pragma once
// The six questions the script runtime asks about the host's capabilities.
// Answers are built once and then never change; safe to ask from any thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/script/class_registry.h"

namespace zol {

// Component name -> view class, in table order.
using ComponentClassTable = std::vector<std::pair<std::string, const ViewClass*>>;
// Module name -> provider instance, in table order.
using ModuleProviderTable = std::vector<std::pair<std::string, std::shared_ptr<NativeModule>>>;

class CapabilityProviding {
 public:
  virtual ~CapabilityProviding() = default;
  virtual const std::vector<std::string>& requestHandlerClasses() = 0;
  virtual const std::vector<std::string>& imageDecoderClasses() = 0;
  virtual const std::vector<std::string>& imageLoaderClasses() = 0;
  virtual std::vector<std::string> mainQueueSetupModules() = 0;
  virtual const ComponentClassTable& componentClasses() = 0;
  virtual const ModuleProviderTable& moduleProviderTable() = 0;
};

}  // namespace zol
