/*
 * Brings the granted path and each requested path to canonical form and compares them by
 * component, not by text.
 */
#include "platform/linux/web/extension/file_read_access.h"

#include <system_error>

namespace zol::web::extension {

FileReadAccess FileReadAccess::granting(const std::filesystem::path& granted) {
  FileReadAccess access;
  std::error_code error;
  auto root = std::filesystem::canonical(granted, error);
  if (error) return access;
  access.rootIsDirectory_ = std::filesystem::is_directory(root, error);
  access.root_ = std::move(root);
  return access;
}

bool FileReadAccess::mayRead(const std::filesystem::path& file) const {
  if (!root_) return false;
  std::error_code error;
  auto resolved = std::filesystem::canonical(file, error);
  if (error) return false;
  if (resolved == *root_) return true;
  if (!rootIsDirectory_) return false;
  auto relative = resolved.lexically_relative(*root_);
  // With root /a/b, the file /a/b/c gives "c" and passes, while /a/bc gives "../bc" and is
  // refused, although its text starts with the root's.
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace zol::web::extension
