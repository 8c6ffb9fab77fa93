#pragma once
// The installations service's REST calls: create (register) an installation, generate
// an auth token, delete an installation. Each request is sent once more after a second
// when the service answers HTTP 500. With no base address configured every request
// fails at once as a network failure, with one log line naming the missing key.
// Neither the API key nor a token is ever logged.
//
// Threading: any thread may call; completions run exactly once on the HTTPS client's
// queue (the retry's delay is on `retryQueue`).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "messaging/installations/installation_record.h"
#include "messaging/installations/installations_error.h"
#include "platform/dispatch.h"
#include "platform/https.h"

namespace zol::messaging {

inline constexpr std::string_view kInstallationsClientVersion = "12.10.0";
inline constexpr std::string_view kInstallationsAddressKey = "installations";

// Held by shared_ptr: requests in flight keep it alive.
class InstallationsApi : public std::enable_shared_from_this<InstallationsApi> {
 public:
  template <typename T>
  using Completion = std::function<void(InstallationsResult<T>)>;

  struct Config {
    std::optional<std::string> baseAddress;  // the device profile's network.installations
    std::string apiKey;
    std::string bundleIdentifier;
    std::string projectId;
    std::shared_ptr<HttpsClient> https;
    std::shared_ptr<TaskRunner> retryQueue;
    std::function<WallTime()> wallNow;  // receipt time of tokens
  };

  explicit InstallationsApi(Config config);

  // The registered record: status registered, refresh and auth tokens, and the
  // service's identifier when it sent one.
  void registerInstallation(const InstallationRecord& record, Completion<InstallationRecord> completion);
  // The record with a new auth token.
  void refreshAuthToken(const InstallationRecord& record, Completion<InstallationRecord> completion);
  void deleteInstallation(const InstallationRecord& record, Completion<bool> completion);

  // Parses an "expiresIn" text ("604800s"); none when it is not seconds.
  static std::optional<double> parseExpiresIn(std::string_view text);

 private:
  using Answer = std::function<void(InstallationsResult<HttpResponse>)>;
  HttpRequest makeRequest(std::string method, const std::string& path, const Value& body,
                          const std::optional<std::string>& refreshToken) const;
  // Sends `request`, retries once on 500, and turns non-2xx answers into errors.
  void send(HttpRequest request, Answer answer, bool mayRetry);
  InstallationsResult<InstallationAuthToken> parseToken(const Value& json, std::string_view prefix) const;

  Config config_;
};

}  // namespace zol::messaging
