#pragma once
// A fresh simulated device per test: its device data directory, its authentication
// and keychains acting for applications of the test's choosing, all on the real
// keychain database.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keychain.h"
#include "platform/local_authentication.h"
#include "platform/testing/temporary_directory.h"

namespace zol::testing_support {

class KeychainTest : public ::testing::Test {
 protected:
  KeychainTest() : authentication(std::make_shared<LocalAuthentication>(DeviceProfile{})) {}

  std::filesystem::path deviceData() const { return directory.path() / "device"; }
  std::shared_ptr<Keychain> keychainFor(std::vector<std::string> groups) {
    return Keychain::create({deviceData(), std::move(groups), authentication});
  }

  static KeychainItemAttributes password(std::string service, std::string account, std::string data) {
    KeychainItemAttributes item;
    item.service = std::move(service);
    item.account = std::move(account);
    item.data = std::move(data);
    return item;
  }
  static KeychainQuery find(std::string service) {
    KeychainQuery query;
    query.service = std::move(service);
    query.returnAttributes = true;
    query.returnData = true;
    return query;
  }
  // Starts a copy; the result stays empty while a prompt holds it back.
  static std::shared_ptr<std::optional<KeychainMatch>> startCopy(Keychain& keychain, const KeychainQuery& query) {
    auto into = std::make_shared<std::optional<KeychainMatch>>();
    keychain.copyMatching(query, [into](KeychainMatch match) {
      EXPECT_FALSE(into->has_value()) << "completed twice";
      *into = std::move(match);
    });
    return into;
  }
  // A copy that must complete at once.
  static KeychainMatch copy(Keychain& keychain, const KeychainQuery& query) {
    auto result = startCopy(keychain, query);
    if (!result->has_value()) {
      ADD_FAILURE() << "the copy waits for a prompt";
      return {};
    }
    return std::move(**result);
  }

  TemporaryDirectory directory;
  std::shared_ptr<LocalAuthentication> authentication;
  std::shared_ptr<Keychain> keychain = keychainFor({"com.zol.first"});
};

}  // namespace zol::testing_support
