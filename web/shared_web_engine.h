#pragma once
// The process's one web engine (and with it the shared web process pool), made on
// first use with its data in the application's container. Main thread only.

#include "platform/environment.h"
#include "platform/web_engine.h"

namespace zol::web {

// Null when no engine can run (no display); the failure is logged once.
WebEngine* sharedWebEngine(const Environment& environment);

}  // namespace zol::web
