/*
 * Brings older store directories forward in two steps: the chosen legacy directory goes to the
 * intermediate one, which is then copied to the data directory. migrationCheck() decides from
 * existence and manifest dates whether a step is due, and move() copies before it removes, so a
 * failed copy leaves its source in place. The intermediate directory is kept after the second
 * step. A failed first step is logged and the second still runs.
 */
#include "storage/store_migration.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "storage/storage_errors.h"

namespace zol::storage {
namespace {

namespace stdfs = std::filesystem;

enum class CleanUp { Yes, No };
enum class Attempt { First, Retry };

void warn(std::string_view message, const Error* error) {
  log::warning(kLogCategory, std::string(message) + ": " + (error ? error->message : std::string()));
}

std::optional<stdfs::file_time_type> manifestDate(const stdfs::path& directory) {
  return fs::modificationDate(directory / kManifestFileName);
}

// A manifest without a date counts as older than any dated one.
bool isLater(const std::optional<stdfs::file_time_type>& date, const std::optional<stdfs::file_time_type>& other) {
  if (!date) return false;
  if (!other) return true;
  return *date > *other;
}

void removeDirectory(const stdfs::path& directory) {
  if (auto removed = fs::removeItem(directory); !removed) {
    log::warning(kLogCategory, "Failed to remove " + directory.string() + ": " + removed.error().message);
  }
}

void move(const stdfs::path& source, const stdfs::path& target, CleanUp cleanUp, const StoreLocations& locations,
          Attempt attempt = Attempt::First) {
  auto copied = fs::copyTree(source, target);
  if (copied) {
    if (cleanUp == CleanUp::Yes) {
      if (auto removed = fs::removeItem(source); !removed) {
        warn("Failed to remove old storage directory during migration", &removed.error());
      }
    }
    return;
  }
  const Error& error = copied.error();
  // ENOENT can mean that the bundle directory, the target's parent, does not exist yet, so it is
  // created and the copy tried once more. Attempt::Retry keeps a second ENOENT from repeating this
  // without end.
  if (error.domain == "posix" && error.code == ENOENT && target == locations.dataDirectory() &&
      attempt == Attempt::First) {
    if (auto created = fs::createDirectories(locations.bundleDirectory()); !created) {
      warn("Failed to create storage directory during migration.", &created.error());
      return;
    }
    move(source, target, cleanUp, locations, Attempt::Retry);
    return;
  }
  warn("Failed to copy old storage directory to new storage directory location during migration", &error);
}

void migrationCheck(const stdfs::path& source, const stdfs::path& target, CleanUp cleanUp,
                    const StoreLocations& locations) {
  if (!fs::isDirectory(source)) return;
  if (!fs::exists(target)) {
    move(source, target, cleanUp, locations);
    return;
  }
  // Equal dates, or two manifests without one, do not count as later, so with CleanUp::Yes the
  // source then replaces the target.
  if (isLater(manifestDate(target), manifestDate(source))) {
    if (cleanUp == CleanUp::Yes) removeDirectory(source);
    return;
  }
  // With CleanUp::No an existing target stays whatever the dates say, so the data directory is
  // filled only while it does not exist.
  if (cleanUp == CleanUp::No) return;
  if (auto removed = fs::removeItem(target); !removed) {
    warn("Failed to remove new storage directory during migration", &removed.error());
    return;
  }
  move(source, target, cleanUp, locations);
}

}  // namespace

void migrateLegacyStores(const StoreLocations& locations) {
  const stdfs::path oldest = locations.oldestDirectory();
  const stdfs::path secondOldest = locations.secondOldestDirectory();
  const bool haveOldest = fs::isDirectory(oldest);
  const bool haveSecondOldest = fs::isDirectory(secondOldest);

  std::optional<stdfs::path> source;
  if (haveOldest && haveSecondOldest) {
    // A tie keeps the oldest store, and so does a second oldest one whose manifest has no date.
    if (isLater(manifestDate(secondOldest), manifestDate(oldest))) {
      removeDirectory(oldest);
      source = secondOldest;
    } else {
      removeDirectory(secondOldest);
      source = oldest;
    }
  } else if (haveOldest) {
    source = oldest;
  } else if (haveSecondOldest) {
    source = secondOldest;
  }

  if (source) migrationCheck(*source, locations.intermediateDirectory(), CleanUp::Yes, locations);
  // Runs even when no legacy store was found, since the intermediate directory may already hold
  // data.
  migrationCheck(locations.intermediateDirectory(), locations.dataDirectory(), CleanUp::No, locations);
}

}  // namespace zol::storage
