#pragma once
// Where zolhost keeps data between runs when no directory is given:
// $XDG_DATA_HOME/zolhost (or ~/.local/share/zolhost).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol {

// Reads an environment variable; none when unset. Injectable for tests.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvironmentLookup processEnvironment();

// $XDG_DATA_HOME/zolhost, or $HOME/.local/share/zolhost; an error when neither is set
// to an absolute path.
Expected<std::filesystem::path> zolhostDataHome(const EnvironmentLookup& lookup);

// The default container of an application: <data home>/containers/<bundle identifier>.
Expected<std::filesystem::path> defaultContainerDirectory(const EnvironmentLookup& lookup,
                                                          std::string_view bundleIdentifier);
// <data home>/device
Expected<std::filesystem::path> defaultDeviceDataDirectory(const EnvironmentLookup& lookup);

// Letters, digits, '.', '-' and '_', not starting with '.': safe as one directory name.
bool isUsableBundleIdentifier(std::string_view identifier);

}  // namespace zol
