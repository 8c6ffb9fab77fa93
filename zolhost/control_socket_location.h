#pragma once
// Where a running host of an application is reached on a device:
//   <device data>/control/<name>.sock  the host's control socket (owner-only)
//   <device data>/control/<name>.pid   locked by the host while it runs; holds its process id
// <name> is the bundle identifier made a plain file name: letters, digits, '-', '_'
// and '.' stay, every other byte and a leading '.' become %XX, so no identifier can
// reach another directory. No file is touched here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"

namespace zol {

struct ControlSocketLocation {
  std::string bundleIdentifier;
  std::filesystem::path directory;  // <device data>/control
  std::string name;

  std::string socketFileName() const { return name + ".sock"; }
  std::string lockFileName() const { return name + ".pid"; }
  std::filesystem::path socket() const { return directory / socketFileName(); }
  std::filesystem::path lockFile() const { return directory / lockFileName(); }
};

std::filesystem::path controlDirectory(const std::filesystem::path& deviceData);

// The plain file name for an identifier; empty when the identifier is empty or its
// name would not fit a file name.
std::string controlFileName(std::string_view bundleIdentifier);
// Reverses controlFileName (for messages); a name it did not make comes back as it is.
std::string bundleIdentifierFromControlFileName(std::string_view name);

Expected<ControlSocketLocation> controlSocketLocation(const std::filesystem::path& deviceData,
                                                      std::string_view bundleIdentifier);

// Every application that has a socket file on the device (running, or killed and not
// yet replaced), sorted by bundle identifier.
std::vector<ControlSocketLocation> controlSocketsOn(const std::filesystem::path& deviceData);

}  // namespace zol
