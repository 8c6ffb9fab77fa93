#pragma once
// Shared web credentials (SecAddSharedWebCredential, SecRequestSharedWebCredential):
// the device's saved website passwords, which an application reaches only for the
// domains its associated-domains entitlement names ("webcredentials:<domain>" in the
// Info.plist array "com.apple.developer.associated-domains"). Requesting without a
// domain shows a chooser that waits for the person's choice (device control).
//
// Thread-safe. Completions are called exactly once: on the thread that answers the
// chooser, or before the call returns when no chooser is needed; never under a lock.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

class Keychain;

struct SharedWebCredential {
  std::string server;
  std::string account;
  std::string password;
};

class SharedWebCredentials {
 public:
  using SaveCompletion = std::function<void(Expected<void>)>;
  // The chosen credential, nothing when there was none to choose from, or an error
  // (a cancel is sec::kUserCanceled).
  using RequestCompletion = std::function<void(Expected<std::optional<SharedWebCredential>>)>;

  SharedWebCredentials(std::shared_ptr<Keychain> keychain, std::vector<std::string> domains);
  // The "webcredentials:" domains of an Info.plist.
  static std::vector<std::string> domainsFor(const Value& infoDictionary);

  void save(std::string server, std::string account, std::string password, SaveCompletion completion);
  void request(RequestCompletion completion);

  // What the chooser showing now offers: {"credentials": [{"server", "username"}]}
  // (never a password), or nothing.
  std::optional<Value> showingChooser() const;
  // Picks entry `index` of the showing chooser, or cancels it with nothing; an error
  // when none is showing or the index is out of range.
  Expected<void> choose(std::optional<std::size_t> index);

 private:
  struct Chooser {
    std::vector<SharedWebCredential> offered;
    RequestCompletion completion;
  };

  std::shared_ptr<Keychain> keychain_;
  std::vector<std::string> domains_;
  mutable std::mutex mutex_;
  std::deque<Chooser> choosers_;
};

}  // namespace zol
