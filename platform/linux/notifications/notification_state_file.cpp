// The device's notification state as one JSON file, written atomically.

#include <sys/stat.h>

#include <system_error>

#include "platform/foundation/file_system.h"
#include "platform/notifications/notification_state_store.h"

namespace zol {
namespace {

// Reads and writes the whole state as one JSON value. A write replaces everything in the file, so
// the value passed in must be the full state and not just the part that changed.
class NotificationStateFile final : public NotificationStateStore {
 public:
  NotificationStateFile(std::filesystem::path directory, std::string bundleIdentifier)
      : NotificationStateStore(std::move(bundleIdentifier)), directory_(std::move(directory)) {}

 protected:
  // A missing file gives an empty optional rather than an error, so a device that has saved
  // nothing yet reads normally. A file that exists but cannot be read or parsed is an error.
  Expected<std::optional<Value>> readAllImpl() override {
    const auto path = directory_ / "state.json";
    if (!fs::exists(path)) return std::optional<Value>();
    auto bytes = fs::readFile(path);
    ZOL_TRY(bytes);
    // With exceptions off, bad JSON comes back as a discarded value, which has to be tested before
    // use.
    Value parsed = Value::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return unexpected(Error::make("json", 1, path.string() + " is not JSON"));
    return std::optional<Value>(std::move(parsed));
  }

  Expected<void> writeAllImpl(const Value& all) override {
    // The directory has to exist before its mode can be set and before the file can be written
    // into it.
    ZOL_TRY(fs::createDirectories(directory_));
    // The device's own data: only its owner reads it.
    ::chmod(directory_.c_str(), 0700);
    return fs::writeFileAtomically(directory_ / "state.json", all.dump(2) + "\n");
  }

 private:
  std::filesystem::path directory_;
};

}  // namespace

std::shared_ptr<NotificationStateStore> NotificationStateStore::create(std::filesystem::path deviceDataDirectory,
                                                                       std::string bundleIdentifier) {
  // The bundle identifier is not part of the path, so stores made for one device directory use the
  // same notifications/state.json.
  return std::make_shared<NotificationStateFile>(std::move(deviceDataDirectory) / "notifications",
                                                 std::move(bundleIdentifier));
}

}  // namespace zol
