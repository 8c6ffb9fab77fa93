#pragma once
// The entry point of the WebKitGTK engine module (libzolwebengine.so). The loader and
// the module are built together, so C++ types cross it as they are.

#include <memory>

#include "platform/expected.h"
#include "platform/web_engine.h"

namespace zol::web {

inline constexpr const char* kWebEngineModuleFile = "libzolwebengine.so";
inline constexpr const char* kWebEngineModuleEntry = "zol_web_engine_create";

// Initialises GTK once per process and makes an engine; main thread only.
using WebEngineModuleEntry = void(const WebEngineConfig& config, Expected<std::unique_ptr<WebEngine>>* result);

}  // namespace zol::web
