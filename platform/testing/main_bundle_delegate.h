#pragma once
// A script runtime delegate that loads main.jsbundle from a bundle, as the host does.
// The file is looked up when the runtime asks, so it may be written after creation.

#include <filesystem>
#include <optional>

#include "platform/foundation.h"
#include "platform/script_runtime.h"

namespace zol {

class MainBundleDelegate final : public ScriptRuntimeFactoryDelegate {
 public:
  // `bundle` must outlive the delegate.
  explicit MainBundleDelegate(const Bundle& bundle) : bundle_(bundle) {}
  std::optional<std::filesystem::path> bundleLocation() const override {
    return bundle_.urlForResource("main", "jsbundle");
  }

 private:
  const Bundle& bundle_;
};

}  // namespace zol
