#pragma once
// The scripts a WebContentView puts into its pages and the names pages see.
// Pure functions; any thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/web/web_types.h"
#include "web/web_content_properties.h"

namespace zol::web {

inline constexpr const char* kBridgeName = "AppBridge";
inline constexpr const char* kHistoryHandlerName = "AppBridgeHistory";

std::string historyShimScript();
std::string bridgeScript();
// `injectedObjectJson()` returns `text` exactly, whatever characters it holds.
std::string injectedObjectScript(const std::string& text);
// Dispatches a message event whose data is `message` on the page's window.
std::string pageMessageScript(const std::string& message);

// The user scripts for `properties`, in installation order (history shim, bridge,
// after-load, before-content, injected object). Empty when `enableApplePay` is on.
std::vector<UserScript> compilePageScripts(const WebContentProperties& properties);

}  // namespace zol::web
