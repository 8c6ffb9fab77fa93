/*
 * Opens a directory as a bundle and answers lookups from its Info.plist and its files. The
 * property list is read once, in open, and kept in info_, so the lookups by key never touch the
 * disk, while a resource lookup checks the file system on each call. A directory without
 * Info.plist still opens, with an empty dictionary, but one that cannot be read or parsed makes
 * open fail.
 */
#include "platform/foundation/bundle.h"

#include <cerrno>
#include <system_error>

#include "platform/foundation/file_system.h"
#include "platform/foundation/property_list.h"

namespace zol {

Expected<Bundle> Bundle::open(std::filesystem::path directory) {
  if (!fs::isDirectory(directory)) return unexpected(Error::posix(ENOENT, directory.string()));
  const auto infoPath = directory / "Info.plist";
  if (!fs::exists(infoPath)) return Bundle(std::move(directory), Value::object());
  auto info = readPropertyList(infoPath);
  if (!info) return unexpected(std::move(info).error());
  // The lookups below treat info_ as a dictionary, so an array or a string at the root is refused
  // here.
  if (!info->is_object()) return unexpected(Error::make("plist", 4, "Info.plist is not a dictionary: " + infoPath.string()));
  return Bundle(std::move(directory), std::move(info).value());
}

std::string Bundle::bundleIdentifier() const {
  auto found = info_.find("CFBundleIdentifier");
  if (found == info_.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::optional<Value> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
  auto found = info_.find(std::string(key));
  if (found == info_.end()) return std::nullopt;
  return *found;
}

std::optional<std::filesystem::path> Bundle::urlForResource(std::string_view name, std::string_view extension) const {
  // The extension may come with or without its dot: "icon" with "png" or ".png" both give
  // "icon.png".
  if (extension.starts_with('.')) extension.remove_prefix(1);
  std::string fileName(name);
  if (!extension.empty()) fileName += "." + std::string(extension);
  // Only the top directory is searched: a name must not climb out of the bundle.
  if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
    return std::nullopt;
  }
  const auto candidate = path_ / fileName;
  std::error_code code;
  if (!std::filesystem::is_regular_file(candidate, code)) return std::nullopt;
  return candidate;
}

}  // namespace zol
