#pragma once
// The credential store's work on the device keychain: user names and passwords of a
// service (generic password) or a server (internet password), optionally behind the
// device owner's authentication, plus the device's authentication abilities and its
// shared web credentials. Each call replies exactly once: at once, or (reading a
// protected credential, choosing a web credential) on the thread that answers the
// prompt. Nothing here logs a password. Thread-safe.

#include <functional>
#include <memory>
#include <string>

#include "platform/expected.h"
#include "platform/keychain.h"
#include "platform/local_authentication.h"
#include "platform/shared_web_credentials.h"
#include "platform/value.h"
#include "storage/credential_options.h"
#include "storage/credential_rejections.h"

namespace zol::storage {

using CredentialResult = Expected<Value, CredentialRejection>;
using CredentialReply = std::function<void(CredentialResult)>;

enum class CredentialKind { Service, Server };

class CredentialStorage {
 public:
  CredentialStorage(std::shared_ptr<Keychain> keychain, std::shared_ptr<LocalAuthentication> authentication,
                    std::shared_ptr<SharedWebCredentials> sharedWebCredentials, std::string bundleIdentifier);

  // Replaces every credential of the service (or `server`) with this one.
  void store(CredentialKind kind, const std::string& server, const Value& options, const std::string& username,
             const std::string& password, CredentialReply reply);
  // The record, or false when there is none.
  void read(CredentialKind kind, const std::string& server, const Value& options, CredentialReply reply);
  // Never shows a prompt.
  void has(CredentialKind kind, const Value& options, CredentialReply reply);
  void remove(CredentialKind kind, const Value& options, CredentialReply reply);
  void listServices(CredentialReply reply);
  void canAuthenticate(const Value& options, CredentialReply reply);
  void supportedBiometry(CredentialReply reply);
  void pickSharedWebCredential(CredentialReply reply);
  void saveSharedWebCredential(std::string server, std::string username, std::string password, CredentialReply reply);

 private:
  KeychainQuery queryFor(CredentialKind kind, const std::string& key, bool cloudSync) const;

  std::shared_ptr<Keychain> keychain_;
  std::shared_ptr<LocalAuthentication> authentication_;
  std::shared_ptr<SharedWebCredentials> sharedWebCredentials_;
  std::string bundleIdentifier_;
};

}  // namespace zol::storage
