#pragma once
// A simulated device and application for tests: a temporary directory (removed on
// destruction) holding the container, an application bundle with an Info.plist and
// the device data directory, plus the device profile, a notification centre, the
// standard user defaults, the device's authentication and keychain (its database is
// opened on first use), its user-notification centre and APNs connection, and a
// ManualDispatch. Test thread only. Set-up failures throw std::runtime_error so the
// test reports them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/device_profile.h"
#include "platform/environment.h"
#include "platform/foundation.h"
#include "platform/testing/manual_dispatch.h"
#include "platform/testing/temporary_directory.h"
#include "platform/value.h"

namespace zol {

inline constexpr std::string_view kTestBundleIdentifier = "com.zol.mobile.test";

class TestEnvironment {
 public:
  struct Options {
    // Extra Info.plist keys; CFBundleIdentifier defaults to kTestBundleIdentifier.
    Value info = Value::object();
    DeviceProfile device;
  };

  TestEnvironment() : TestEnvironment(Options{}) {}
  explicit TestEnvironment(Options options);
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  Environment& environment() { return *environment_; }

  const std::filesystem::path& root() const { return directory_.path(); }
  const std::filesystem::path& bundleDirectory() const { return bundleDirectory_; }
  const std::filesystem::path& deviceDataDirectory() const { return deviceDataDirectory_; }
  ManualDispatch& dispatch() { return dispatch_; }
  DeviceProfile& device() { return device_; }
  const Bundle& mainBundle() const { return *bundle_; }
  const Container& container() const { return container_; }
  NotificationCenter& notificationCenter() { return notificationCenter_; }
  UserDefaults& standardUserDefaults() { return *userDefaults_; }

  // Sets one Info.plist key, rewrites the file and reopens the main bundle. The
  // standard defaults keep the suite they were created with.
  void setInfoValue(std::string_view key, Value value);
  // Writes a file into the bundle (e.g. "main.jsbundle"), creating directories.
  std::filesystem::path writeBundleFile(const std::filesystem::path& relativePath, std::string_view bytes);

 private:
  void writeInfoAndOpenBundle();

  TemporaryDirectory directory_;
  std::filesystem::path bundleDirectory_;
  std::filesystem::path deviceDataDirectory_;
  Value info_;
  ManualDispatch dispatch_;
  DeviceProfile device_;
  Container container_;
  std::optional<Bundle> bundle_;
  NotificationCenter notificationCenter_;
  std::unique_ptr<UserDefaults> userDefaults_;
  std::optional<Environment> environment_;
};

}  // namespace zol
