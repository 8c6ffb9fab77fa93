/*
 * Saves website passwords to the keychain and hands them back through a chooser, limited to the
 * domains given at construction. A save is settled before the call returns. A request reads the
 * matching items and, if there are some, parks them with its completion in a queue; showingChooser
 * describes the front entry and choose settles it. The mutex guards that queue alone.
 */
#include "platform/shared_web_credentials.h"

#include <algorithm>
#include <utility>

#include "platform/keychain.h"

namespace zol {
namespace {

constexpr std::string_view kAssociatedDomainsKey = "com.apple.developer.associated-domains";
constexpr std::string_view kWebCredentialsPrefix = "webcredentials:";

}  // namespace

SharedWebCredentials::SharedWebCredentials(std::shared_ptr<Keychain> keychain, std::vector<std::string> domains)
    : keychain_(std::move(keychain)), domains_(std::move(domains)) {}

// Entries that are not strings, lack the prefix or have nothing after it are skipped.
// "webcredentials:example.com" gives "example.com"; a second such entry adds nothing, and the
// order of first appearance is kept.
std::vector<std::string> SharedWebCredentials::domainsFor(const Value& infoDictionary) {
  std::vector<std::string> domains;
  auto entries = infoDictionary.find(kAssociatedDomainsKey);
  if (entries == infoDictionary.end() || !entries->is_array()) return domains;
  for (const Value& entry : *entries) {
    if (!entry.is_string()) continue;
    const auto& text = entry.get_ref<const std::string&>();
    // rfind with position 0 can match only at the start, so this tests for the prefix without
    // searching the rest of the text.
    if (text.rfind(kWebCredentialsPrefix, 0) != 0 || text.size() == kWebCredentialsPrefix.size()) continue;
    std::string domain = text.substr(kWebCredentialsPrefix.size());
    if (std::find(domains.begin(), domains.end(), domain) == domains.end()) domains.push_back(std::move(domain));
  }
  return domains;
}

void SharedWebCredentials::save(std::string server, std::string account, std::string password,
                                SaveCompletion completion) {
  // Without the entitlement for the domain an application could plant passwords for
  // any website in the device's store.
  if (std::find(domains_.begin(), domains_.end(), server) == domains_.end()) {
    return completion(unexpected(securityError(sec::kMissingEntitlement)));
  }
  if (account.empty()) return completion(unexpected(securityError(sec::kParam)));
  OSStatus status = keychain_->saveSharedWebCredential(server, account, password);
  if (status != sec::kSuccess) return completion(unexpected(securityError(status)));
  completion({});
}

void SharedWebCredentials::request(RequestCompletion completion) {
  auto found = keychain_->sharedWebCredentials(domains_);
  if (!found) return completion(unexpected(securityError(found.error())));
  // An empty result is a success holding no credential, which sets it apart from a failed keychain
  // read.
  if (found->empty()) return completion(std::optional<SharedWebCredential>{});
  Chooser chooser;
  for (KeychainItem& item : *found) {
    // A missing server, account or password becomes an empty string, so an incomplete item is
    // still offered.
    chooser.offered.push_back({item.server.value_or(""), item.account.value_or(""), item.data.value_or("")});
  }
  chooser.completion = std::move(completion);
  std::lock_guard lock(mutex_);
  choosers_.push_back(std::move(chooser));
}

std::optional<Value> SharedWebCredentials::showingChooser() const {
  std::lock_guard lock(mutex_);
  if (choosers_.empty()) return std::nullopt;
  Value credentials = Value::array();
  // The array keeps the order of offered, so a position in it is the index that choose expects.
  for (const auto& credential : choosers_.front().offered) {
    credentials.push_back(Value{{"server", credential.server}, {"username", credential.account}});
  }
  return Value{{"credentials", std::move(credentials)}};
}

Expected<void> SharedWebCredentials::choose(std::optional<std::size_t> index) {
  Chooser chooser;
  {
    std::lock_guard lock(mutex_);
    if (choosers_.empty()) return unexpected(Error::make("control", 1, "no web credential chooser is showing"));
    // The index is checked before the chooser leaves the queue, so a bad one keeps it showing for
    // another try. With two credentials offered, 0 and 1 are accepted and 2 is refused.
    if (index && *index >= choosers_.front().offered.size()) {
      return unexpected(Error::make("control", 1,
                                    "\"index\" must be below " + std::to_string(choosers_.front().offered.size())));
    }
    // Once out of the queue the chooser belongs to this call alone, so its completion runs once,
    // and without the lock it can start another request.
    chooser = std::move(choosers_.front());
    choosers_.pop_front();
  }
  if (!index) {
    chooser.completion(unexpected(securityError(sec::kUserCanceled)));
  } else {
    chooser.completion(std::optional<SharedWebCredential>{std::move(chooser.offered[*index])});
  }
  return {};
}

}  // namespace zol
