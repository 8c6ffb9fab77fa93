// WebKitGTK and GTK map over a hundred libraries; a bundle without a web content view
// never needs them, so the engine is loaded with the first one.
#include <mutex>

#include "platform/linux/module/loadable_module.h"
#include "platform/linux/web/web_engine_module.h"
#include "platform/web_engine.h"

namespace zol::web {

namespace {

Expected<WebEngineModuleEntry*> loadEntry() {
  return LoadableModule::openEntry<WebEngineModuleEntry>(kWebEngineModuleFile, kWebEngineModuleEntry);
}

}  // namespace

Expected<std::unique_ptr<WebEngine>> WebEngine::create(const WebEngineConfig& config) {
  static std::once_flag loaded;
  static Expected<WebEngineModuleEntry*> entry = unexpected(Error::make("module", 0, "not loaded"));
  std::call_once(loaded, [] { entry = loadEntry(); });
  if (!entry) return unexpected(entry.error());
  Expected<std::unique_ptr<WebEngine>> result = unexpected(Error::make("WebEngine", 2, "the engine module made nothing"));
  (*entry)(config, &result);
  return result;
}

}  // namespace zol::web
