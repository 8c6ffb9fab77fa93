/*
 * Works out the default directories from environment variables, read through the lookup it is
 * given; nothing here creates a directory. The container and device directories both hang off the
 * data home, so an error there ends either one.
 */
#include "zolhost/host_paths.h"

#include <cstdlib>

namespace zol {
namespace {

Unexpected<Error> pathError(std::string message) { return unexpected(Error::make("zolhost", 1, std::move(message))); }

std::optional<std::filesystem::path> absoluteSetting(const EnvironmentLookup& lookup, std::string_view name) {
  auto value = lookup(name);
  // An empty variable counts as unset, so the caller moves on to its next choice.
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  // XDG says relative values are invalid and must be ignored.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

EnvironmentLookup processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

Expected<std::filesystem::path> zolhostDataHome(const EnvironmentLookup& lookup) {
  // XDG_DATA_HOME=/data gives /data/zolhost. With the relative value "data" the lookup falls
  // through to HOME, and /home/u gives /home/u/.local/share/zolhost.
  if (auto dataHome = absoluteSetting(lookup, "XDG_DATA_HOME")) return *dataHome / "zolhost";
  if (auto home = absoluteSetting(lookup, "HOME")) return *home / ".local" / "share" / "zolhost";
  return pathError("neither XDG_DATA_HOME nor HOME is set; give --container and --device-data");
}

Expected<std::filesystem::path> defaultContainerDirectory(const EnvironmentLookup& lookup,
                                                          std::string_view bundleIdentifier) {
  // The identifier comes from the bundle's Info.plist: it must not steer the path
  // out of the containers directory.
  if (!isUsableBundleIdentifier(bundleIdentifier)) {
    return pathError("bundle identifier \"" + std::string(bundleIdentifier) +
                     "\" cannot name a container directory; give --container");
  }
  auto home = zolhostDataHome(lookup);
  ZOL_TRY(home);
  return *home / "containers" / std::string(bundleIdentifier);
}

Expected<std::filesystem::path> defaultDeviceDataDirectory(const EnvironmentLookup& lookup) {
  auto home = zolhostDataHome(lookup);
  ZOL_TRY(home);
  return *home / "device";
}

bool isUsableBundleIdentifier(std::string_view identifier) {
  // Refusing a leading dot rules out "." and "..", which would name the containers directory
  // itself or its parent.
  if (identifier.empty() || identifier.size() > 255 || identifier.front() == '.') return false;
  for (char c : identifier) {
    // The slash is not in the list, so "com.example.app" passes and "a/b" does not.
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace zol
