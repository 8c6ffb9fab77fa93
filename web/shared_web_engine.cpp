/*
 * Creates the engine on the first call and hands the same pointer to later callers; the function's
 * static keeps ownership, so callers must not delete it. Only the first call's environment shapes
 * the configuration.
 */
#include "web/shared_web_engine.h"

#include <memory>
#include <mutex>

#include "platform/log.h"

namespace zol::web {

WebEngine* sharedWebEngine(const Environment& environment) {
  static std::mutex mutex;
  static std::unique_ptr<WebEngine> engine;
  static bool attempted = false;
  std::lock_guard lock(mutex);
  if (attempted) return engine.get();
  // Set before creation, so a failed attempt is not repeated and later calls return null without
  // logging again.
  attempted = true;
  WebEngineConfig config;
  config.dataDirectory = environment.container.directory(SearchPathDirectory::Library) / "WebKit";
  config.cacheDirectory = environment.container.directory(SearchPathDirectory::Caches) / "WebKit";
  config.viewWidth = static_cast<int>(environment.device.screen.width);
  config.viewHeight = static_cast<int>(environment.device.screen.height);
  auto created = WebEngine::create(config);
  if (!created) {
    log::error("WebContentView", "No web engine: " + created.error().describe());
    return nullptr;
  }
  engine = std::move(created).value();
  return engine.get();
}

}  // namespace zol::web
