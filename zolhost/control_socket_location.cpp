/*
 * Maps bundle identifiers to control file names and back, and lists the sockets present on a
 * device. controlSocketLocation() rests on controlFileName() and its escaping; controlSocketsOn()
 * goes the other way, from the files in the directory to identifiers. Only that listing reads the
 * file system.
 */
#include "zolhost/control_socket_location.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace zol {
namespace {

constexpr std::string_view kSocketSuffix = ".sock";
// NAME_MAX less the longest suffix.
constexpr std::size_t kMaximumNameLength = 255 - 5;

// '%' is not kept, so a '%' in a made name always starts an escape and the mapping can be
// reversed. "../x" becomes "%2E.%2Fx".
bool keepsItsByte(char c, bool first) {
  if (c == '.') return !first;
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::filesystem::path controlDirectory(const std::filesystem::path& deviceData) { return deviceData / "control"; }

std::string controlFileName(std::string_view bundleIdentifier) {
  std::string name;
  for (std::size_t index = 0; index < bundleIdentifier.size(); ++index) {
    char c = bundleIdentifier[index];
    if (keepsItsByte(c, index == 0)) {
      name += c;
    } else {
      char escaped[4];
      // Where char is signed, byte C3 without the cast would widen to FFFFFFC3 and be cut to "%FF"
      // by the four-byte buffer.
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    }
  }
  // An escape takes three characters: 84 escaped bytes make 252 and are refused, 83 make 249 and
  // fit. Cutting the name instead could give two identifiers the same one.
  if (name.size() > kMaximumNameLength) return {};
  return name;
}

std::string bundleIdentifierFromControlFileName(std::string_view name) {
  std::string identifier;
  for (std::size_t index = 0; index < name.size(); ++index) {
    // "%2E" gives 2 * 16 + 14 = 46, which is '.'. A lone '%' or lower-case digits, as in "%2f",
    // are copied unchanged.
    if (name[index] == '%' && index + 2 < name.size() && hexValue(name[index + 1]) >= 0 &&
        hexValue(name[index + 2]) >= 0) {
      identifier += static_cast<char>(hexValue(name[index + 1]) * 16 + hexValue(name[index + 2]));
      index += 2;
    } else {
      identifier += name[index];
    }
  }
  return identifier;
}

Expected<ControlSocketLocation> controlSocketLocation(const std::filesystem::path& deviceData,
                                                      std::string_view bundleIdentifier) {
  std::string name = controlFileName(bundleIdentifier);
  if (name.empty()) {
    return unexpected(Error::make("zolhost", 1,
                                  "bundle identifier \"" + std::string(bundleIdentifier) +
                                      "\" is empty or too long to name a control socket"));
  }
  return ControlSocketLocation{std::string(bundleIdentifier), controlDirectory(deviceData), std::move(name)};
}

std::vector<ControlSocketLocation> controlSocketsOn(const std::filesystem::path& deviceData) {
  std::vector<ControlSocketLocation> found;
  std::error_code error;
  auto directory = controlDirectory(deviceData);
  // With the error code passed, a directory that does not exist yields no entries instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::string file = entry.path().filename().string();
    if (!file.ends_with(kSocketSuffix) || file.size() == kSocketSuffix.size()) continue;
    std::string name = file.substr(0, file.size() - kSocketSuffix.size());
    // Braced initialisers are evaluated left to right, so name is decoded before it is moved from.
    found.push_back({bundleIdentifierFromControlFileName(name), directory, std::move(name)});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& left, const auto& right) { return left.bundleIdentifier < right.bundleIdentifier; });
  return found;
}

}  // namespace zol
