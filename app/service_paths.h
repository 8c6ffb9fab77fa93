#pragma once
// ServicePaths: a native module with no operations that hands the script
// application the application's directory paths as constants. Main queue; created
// on the main queue. constants() returns a fresh dictionary on every request.

#include "platform/script/native_module.h"

namespace zol {

struct Environment;

class ServicePaths final : public NativeModule {
 public:
  std::string moduleName() const override { return "ServicePaths"; }
  const OperationTable& operations() const override;
  Value constants() override;
  ModuleQueue queue() const override { return ModuleQueue::Main; }
  bool requiresMainQueueSetup() const override { return true; }

  // The seven directory constants of `environment`.
  static Value pathConstants(const Environment& environment);
};

}  // namespace zol
