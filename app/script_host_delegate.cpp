#include "app/script_host_delegate.h"

namespace zol {

std::optional<std::filesystem::path> ScriptHostDelegate::bundleLocation() const {
  return mainBundle_.urlForResource("main", "jsbundle");
}

std::optional<std::filesystem::path> ScriptHostDelegate::sourceLocation(const ScriptRuntime* /*runtime*/) const {
  return bundleLocation();
}

}  // namespace zol
