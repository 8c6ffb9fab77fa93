#pragma once
// Tells the script runtime where the script bundle lies: the main bundle's
// "main.jsbundle", looked up afresh on every call. Keeps no state, so the runtime may
// ask from any thread. The capability provider travels in the base class's slot.

#include <filesystem>
#include <optional>

#include "platform/foundation/bundle.h"
#include "platform/script_runtime.h"

namespace zol {

class ScriptHostDelegate : public ScriptRuntimeFactoryDelegate {
 public:
  // `mainBundle` must outlive the delegate (it lives in the process's Environment).
  explicit ScriptHostDelegate(const Bundle& mainBundle) : mainBundle_(mainBundle) {}

  std::optional<std::filesystem::path> bundleLocation() const override;
  // Whatever bundleLocation() answers, including a subclass's answer.
  std::optional<std::filesystem::path> sourceLocation(const ScriptRuntime* runtime) const override;

 private:
  const Bundle& mainBundle_;
};

}  // namespace zol
