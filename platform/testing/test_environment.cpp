/*
 * Builds a simulated device and application in a temporary directory and ties them together in one
 * Environment. The constructor works in dependency order: directories, Info.plist and bundle
 * first, then the defaults, then the Environment over these members, and last the services that
 * are attached to it. Failed set-up steps surface as std::runtime_error. Later changes to
 * Info.plist go through the same write-and-reopen step as the constructor's.
 */
#include "platform/testing/test_environment.h"

#include <stdexcept>
#include <string>

#include "platform/keychain.h"
#include "platform/local_authentication.h"
#include "platform/network_reachability.h"
#include "platform/shared_web_credentials.h"
#include "platform/user_notifications.h"

namespace zol {
namespace {

void require(const Expected<void>& result, std::string_view what) {
  if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().describe());
}

}  // namespace

// directory_ is declared before the other members, so it is initialised first and root() is usable
// in this list.
TestEnvironment::TestEnvironment(Options options)
    : bundleDirectory_(root() / "ZOLMobile.app"),
      deviceDataDirectory_(root() / "device"),
      info_(std::move(options.info)),
      device_(std::move(options.device)),
      container_(root() / "container") {
  if (!info_.is_object()) info_ = Value::object();
  // An identifier supplied by the caller wins. One must exist because the defaults, the keychain
  // access groups and the notifications below are all set up from the bundle's identifier.
  if (!info_.contains("CFBundleIdentifier")) {
    Value withIdentifier = Value::object();
    withIdentifier["CFBundleIdentifier"] = std::string(kTestBundleIdentifier);
    for (auto& [key, value] : info_.items()) withIdentifier[key] = value;
    info_ = std::move(withIdentifier);
  }
  require(container_.createLayout(), "container layout");
  require(fs::createDirectories(bundleDirectory_), "bundle directory");
  require(fs::createDirectories(deviceDataDirectory_), "device data directory");
  writeInfoAndOpenBundle();
  userDefaults_ = std::make_unique<UserDefaults>(container_.directory(SearchPathDirectory::Preferences),
                                                 bundle_->bundleIdentifier());
  environment_.emplace(Environment{dispatch_, device_, *bundle_, container_, notificationCenter_, *userDefaults_,
                                   deviceDataDirectory_});
  environment_->localAuthentication = std::make_shared<LocalAuthentication>(device_);
  // Takes the authentication object stored just above, and the shared web credentials below take
  // this keychain, so the three assignments must keep their order.
  environment_->keychain = Keychain::create(
      {deviceDataDirectory_, Keychain::accessGroupsFor(bundle_->bundleIdentifier(), bundle_->infoDictionary()),
       environment_->localAuthentication});
  environment_->sharedWebCredentials = std::make_shared<SharedWebCredentials>(
      environment_->keychain, SharedWebCredentials::domainsFor(bundle_->infoDictionary()));
  environment_->networkReachability =
      std::make_shared<NetworkReachability>(notificationCenter_, NetworkReachability::initiallyReachable(device_));
  require(attachUserNotifications(*environment_, bundle_->bundleIdentifier()), "notifications");
}

// environment_ goes first because it refers to the defaults.
TestEnvironment::~TestEnvironment() {
  // The defaults write on destruction, before their directory goes.
  environment_.reset();
  userDefaults_.reset();
}

// The access groups and credential domains computed in the constructor are not computed again
// here, so set keys that affect them through Options::info.
void TestEnvironment::setInfoValue(std::string_view key, Value value) {
  info_[std::string(key)] = std::move(value);
  writeInfoAndOpenBundle();
}

std::filesystem::path TestEnvironment::writeBundleFile(const std::filesystem::path& relativePath,
                                                       std::string_view bytes) {
  // The path must be relative: joining an absolute one would discard bundleDirectory_.
  const auto path = bundleDirectory_ / relativePath;
  require(fs::createDirectories(path.parent_path()), "bundle file directory");
  require(fs::writeFileAtomically(path, bytes), "bundle file");
  return path;
}

void TestEnvironment::writeInfoAndOpenBundle() {
  require(writePropertyList(bundleDirectory_ / "Info.plist", info_), "Info.plist");
  auto opened = Bundle::open(bundleDirectory_);
  if (!opened) throw std::runtime_error("cannot open the test bundle: " + opened.error().describe());
  // Same storage, so references in environment() stay valid.
  bundle_.emplace(std::move(opened).value());
}

}  // namespace zol
