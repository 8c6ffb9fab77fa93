#pragma once
// InsetMetricsModule: no operations; its one constant "initialWindowMetrics" gives the
// key window's safe-area insets and frame at start ({"insets": {top, right, bottom,
// left}, "frame": {x, y, width, height}}), or null without a key window, so that the
// first frame can be laid out before any "insetsChange". Computed on the main thread
// when first asked (the caller waits).

#include <functional>
#include <memory>

#include "platform/script/native_module.h"

namespace zol {

class UIWindow;

class InsetMetricsModule : public NativeModule {
 public:
  // Finds the key window; by default the application delegate's window when it is key.
  using KeyWindowLookup = std::function<std::shared_ptr<UIWindow>()>;
  InsetMetricsModule();
  explicit InsetMetricsModule(KeyWindowLookup keyWindow) : keyWindow_(std::move(keyWindow)) {}

  std::string moduleName() const override { return "InsetMetricsModule"; }
  const OperationTable& operations() const override;
  Value constants() override;
  ModuleQueue queue() const override { return ModuleQueue::Main; }
  bool requiresMainQueueSetup() const override { return true; }

 private:
  KeyWindowLookup keyWindow_;
};

}  // namespace zol
