/*
 * Maps the standard directory kinds to fixed places below one root and creates them on disk.
 * Asking for a directory only joins paths and neither checks nor creates anything, so createLayout
 * has to run before files are written there.
 */
#include "platform/foundation/container.h"

#include "platform/foundation/file_system.h"

namespace zol {

std::filesystem::path Container::directory(SearchPathDirectory directory) const {
  switch (directory) {
    case SearchPathDirectory::Documents: return root_ / "Documents";
    case SearchPathDirectory::Library: return root_ / "Library";
    case SearchPathDirectory::ApplicationSupport: return root_ / "Library" / "Application Support";
    case SearchPathDirectory::Caches: return root_ / "Library" / "Caches";
    case SearchPathDirectory::Preferences: return root_ / "Library" / "Preferences";
    case SearchPathDirectory::Pictures: return root_ / "Pictures";
    case SearchPathDirectory::Movies: return root_ / "Movies";
  }
  // Reached only by a value that is none of the enumerators above.
  return root_;
}

// Can be run again on an existing layout, because createDirectories accepts directories that are
// already there.
Expected<void> Container::createLayout() const {
  for (auto which : {SearchPathDirectory::Documents, SearchPathDirectory::Library,
                     SearchPathDirectory::ApplicationSupport, SearchPathDirectory::Caches,
                     SearchPathDirectory::Preferences, SearchPathDirectory::Pictures, SearchPathDirectory::Movies}) {
    ZOL_TRY(fs::createDirectories(directory(which)));
  }
  ZOL_TRY(fs::createDirectories(temporaryDirectory()));
  return {};
}

}  // namespace zol
