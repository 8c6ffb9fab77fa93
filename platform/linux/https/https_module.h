#pragma once
// The entry point of the HTTPS module (libzolhttps.so: libcurl and the dozens of
// libraries it brings, which only messaging's network calls need).

#include <memory>

#include "platform/https.h"

namespace zol {

inline constexpr const char* kHttpsModuleFile = "libzolhttps.so";
inline constexpr const char* kHttpsModuleEntry = "zol_https_client_create";

using HttpsModuleEntry = std::shared_ptr<HttpsClient>(HttpsClient::Config config);

}  // namespace zol
