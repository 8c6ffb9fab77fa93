#pragma once
// A local installations service for tests, on FakeHttpService: it registers
// installations, issues refresh and auth tokens, generates new auth tokens for known
// installations (checking the refresh token) and deletes them. Unknown installations
// get 404, a wrong refresh token 401. A test can make the next request of a kind answer
// a status of its choice, change the tokens' lifetime, or have the service assign its
// own identifier. Every request is recorded. Thread-safe.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fake_http_service.h"

namespace zol {

class FakeInstallationsService {
 public:
  enum class Kind { Create, Token, Delete, Other };

  FakeInstallationsService();

  std::string baseAddress() const { return http_.baseAddress(); }
  FakeHttpService& http() { return http_; }

  // The next request of `kind` answers `status` with `body` instead of being served.
  void answerNext(Kind kind, int status, std::string body = "{}");
  // Lifetime of the auth tokens issued from now on (default one week).
  void setTokenLifetime(std::chrono::seconds lifetime);
  // The next registration answers with this identifier instead of the client's.
  void assignIdentifierOnNextCreate(std::string identifier);
  // Forgets an installation, as if deleted on the service's side.
  void forget(const std::string& identifier);

  std::vector<FakeHttpService::Request> requests(Kind kind) const;
  static Kind kindOf(const FakeHttpService::Request& request);
  // The last auth token issued.
  std::string lastAuthToken() const;

 private:
  FakeHttpService::Answer serve(const FakeHttpService::Request& request);

  FakeHttpService http_;
  mutable std::mutex mutex_;
  std::map<Kind, std::deque<FakeHttpService::Answer>> scripted_;
  std::map<std::string, std::string> refreshTokens_;  // identifier -> refresh token
  std::chrono::seconds lifetime_{7 * 24 * 3600};
  std::optional<std::string> assignedIdentifier_;
  int issued_ = 0;
  std::string lastAuthToken_;
};

}  // namespace zol
