/*
 * Builds authenticated JSON requests, sends them and turns the answers into updated copies of the
 * caller's record. The three public calls share one path: makeRequest assembles the request, send
 * deals with transport, the single retry and HTTP status, and a callback reads the body of a 2xx
 * answer. Failures at any of these stages reach the same completion as an error value. Callbacks
 * hold a shared pointer to the object, so it has to be owned by a shared_ptr before a call is
 * made.
 */
#include "messaging/installations/installations_api.h"

#include <charconv>
#include <cstdlib>

#include "messaging/percent_escape.h"
#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Installations";
constexpr auto kRetryDelay = std::chrono::seconds(1);

// Identifiers travel in the address path: anything but unreserved characters is escaped
// so that no value can change which resource is addressed.
std::string pathSegment(std::string_view text) { return percentEscape(text, "-_.~"); }

std::string clientVersionText() { return "i:" + std::string(kInstallationsClientVersion); }

// Empty text counts as missing, so callers report both as a missing field.
std::optional<std::string> nonEmptyText(const Value& json, const char* key) {
  auto found = json.find(key);
  if (found == json.end() || !found->is_string() || found->get<std::string>().empty()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

InstallationsApi::InstallationsApi(Config config) : config_(std::move(config)) {
  // Request paths begin with "/", so slashes at the end of the base would double up. A base made
  // only of slashes becomes empty, which send treats as not configured.
  if (config_.baseAddress)
    while (!config_.baseAddress->empty() && config_.baseAddress->back() == '/') config_.baseAddress->pop_back();
}

std::optional<double> InstallationsApi::parseExpiresIn(std::string_view text) {
  // The shortest accepted text is one digit and the unit, such as "0s"; a lone "s" stops here.
  if (text.size() < 2 || text.back() != 's') return std::nullopt;
  text.remove_suffix(1);
  double seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // from_chars stops at the first character it cannot use, so "12xs" yields 12 with `end` short of
  // the text; comparing `end` refuses it. Fractions such as "1.5s" are accepted, negative values
  // are not.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 0) return std::nullopt;
  return seconds;
}

HttpRequest InstallationsApi::makeRequest(std::string method, const std::string& path, const Value& body,
                                          const std::optional<std::string>& refreshToken) const {
  HttpRequest request;
  request.method = std::move(method);
  // A missing base still yields a request, with only a path as its address; send answers it with
  // an error before it goes out.
  request.url = config_.baseAddress.value_or("") + path;
  request.headers = {{"X-Goog-Api-Key", config_.apiKey},
                     {"X-Ios-Bundle-Identifier", config_.bundleIdentifier},
                     {"Content-Type", "application/json"}};
  // Registration passes no refresh token, since the service issues one in its answer; the header
  // is then left out.
  if (refreshToken) request.headers.push_back({"Authorization", "FIS_v2 " + *refreshToken});
  request.body = body.dump();
  return request;
}

void InstallationsApi::send(HttpRequest request, Answer answer, bool mayRetry) {
  if (!config_.baseAddress || config_.baseAddress->empty()) {
    log::error(kLogCategory, "No installations service address: the device profile's network key \"" +
                                 std::string(kInstallationsAddressKey) + "\" is not set");
    Error missing = Error::make(std::string(kHttpsErrorDomain), static_cast<long>(HttpsErrorCode::CannotConnect),
                                "no installations service address is configured");
    // Handed to the retry queue instead of being called from here, so this failure also reaches
    // the caller through a queue.
    config_.retryQueue->post([answer = std::move(answer), missing] { answer(failed(InstallationsError::network(missing))); });
    return;
  }
  auto https = config_.https;
  auto retryQueue = config_.retryQueue;
  // The client takes over the request itself; the copy serves the second attempt and supplies the
  // address for error messages.
  HttpRequest copy = request;
  https->send(std::move(request), [self = shared_from_this(), copy = std::move(copy), answer = std::move(answer), mayRetry,
                                   retryQueue](Expected<HttpResponse> response) mutable {
    // No HTTP answer at all is reported at once; the retry is for status 500 only.
    if (!response) {
      answer(failed(InstallationsError::network(std::move(response).error())));
      return;
    }
    // The second attempt runs with mayRetry false, so another 500 falls through to the status
    // check below and becomes a server error.
    if (response->status == 500 && mayRetry) {
      // `copy` and `answer` are moved into the delayed task and must not be touched afterwards,
      // hence the return right behind it.
      retryQueue->postDelayed([self, copy = std::move(copy), answer = std::move(answer)]() mutable {
        self->send(std::move(copy), std::move(answer), false);
      }, kRetryDelay);
      return;
    }
    if (response->status < 200 || response->status > 299) {
      answer(failed(InstallationsError::server(copy.url, response->status, response->body)));
      return;
    }
    answer(std::move(response).value());
  });
}

// `prefix` only shapes the field name in errors: registration passes "authToken." and reports
// "authToken.token", while a refresh passes "" and reports "token".
InstallationsResult<InstallationAuthToken> InstallationsApi::parseToken(const Value& json,
                                                                         std::string_view prefix) const {
  auto token = nonEmptyText(json, "token");
  if (!token) return failed(InstallationsError::missingField(std::string(prefix) + "token"));
  auto expiresText = nonEmptyText(json, "expiresIn");
  // An unreadable lifetime is reported just like an absent one, as a missing expiresIn.
  auto expiresIn = expiresText ? parseExpiresIn(*expiresText) : std::nullopt;
  if (!expiresIn) return failed(InstallationsError::missingField(std::string(prefix) + "expiresIn"));
  auto lifetime = std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(*expiresIn));
  // The lifetime counts from the local clock when the answer is parsed: "3600s" read at second
  // 1000 expires at second 4600.
  return InstallationAuthToken{*token, config_.wallNow() + lifetime};
}

void InstallationsApi::registerInstallation(const InstallationRecord& record,
                                            Completion<InstallationRecord> completion) {
  Value body{{"fid", record.installationId},
             {"authVersion", "FIS_v2"},
             {"appId", record.appId},
             {"sdkVersion", clientVersionText()}};
  HttpRequest request =
      makeRequest("POST", "/v1/projects/" + pathSegment(config_.projectId) + "/installations/", body, std::nullopt);
  // The caller's record keeps this token if registration fails, so another attempt can send it
  // again; only the registered copy drops it.
  if (record.migrationToken)
    request.headers.push_back({"x-goog-fis-ios-iid-migration-auth", *record.migrationToken});
  // The record is captured by value, so the caller's need not outlive the call.
  send(std::move(request), [self = shared_from_this(), record, completion = std::move(completion)](InstallationsResult<HttpResponse> answer) {
    if (!answer) return completion(failed(std::move(answer).error()));
    // Parsing runs without exceptions; malformed text gives a discarded value, which the object
    // check turns into invalidJson.
    const Value json = Value::parse(answer->body, nullptr, false);
    if (!json.is_object()) return completion(failed(InstallationsError::invalidJson()));
    auto refreshToken = nonEmptyText(json, "refreshToken");
    if (!refreshToken) return completion(failed(InstallationsError::missingField("refreshToken")));
    auto authToken = json.find("authToken");
    // An empty object is reported as a missing authToken, not as a missing token inside it.
    if (authToken == json.end() || !authToken->is_object() || authToken->empty())
      return completion(failed(InstallationsError::missingField("authToken")));
    auto token = self->parseToken(*authToken, "authToken.");
    if (!token) return completion(failed(std::move(token).error()));

    // The copy is changed only after all required fields have been read, so a completion never
    // receives a half-registered record.
    InstallationRecord registered = record;
    // The service may assign a different identifier, which then replaces the one sent; without
    // one, the sent identifier stays.
    if (auto fid = nonEmptyText(json, "fid")) registered.installationId = *fid;
    registered.status = RegistrationStatus::Registered;
    registered.refreshToken = *refreshToken;
    registered.authToken = *token;
    registered.migrationToken.reset();
    completion(std::move(registered));
  }, true);
}

// Authorizes with the refresh token and replaces only the auth token in the copy; status,
// identifier and refresh token stay as they were.
void InstallationsApi::refreshAuthToken(const InstallationRecord& record, Completion<InstallationRecord> completion) {
  Value body{{"installation", {{"sdkVersion", clientVersionText()}}}};
  HttpRequest request = makeRequest("POST",
                                    "/v1/projects/" + pathSegment(config_.projectId) + "/installations/" +
                                        pathSegment(record.installationId) + "/authTokens:generate",
                                    body, record.refreshToken);
  send(std::move(request), [self = shared_from_this(), record, completion = std::move(completion)](InstallationsResult<HttpResponse> answer) {
    if (!answer) return completion(failed(std::move(answer).error()));
    const Value json = Value::parse(answer->body, nullptr, false);
    if (!json.is_object()) return completion(failed(InstallationsError::invalidJson()));
    auto token = self->parseToken(json, "");
    if (!token) return completion(failed(std::move(token).error()));
    InstallationRecord refreshed = record;
    refreshed.authToken = *token;
    completion(std::move(refreshed));
  }, true);
}

// The answer's body is ignored: a 2xx status means success, and other statuses, 404 included,
// arrive as server errors. The stored record is not touched here.
void InstallationsApi::deleteInstallation(const InstallationRecord& record, Completion<bool> completion) {
  HttpRequest request = makeRequest("DELETE",
                                    "/v1/projects/" + pathSegment(config_.projectId) + "/installations/" +
                                        pathSegment(record.installationId) + "/",
                                    Value::object(), record.refreshToken);
  send(std::move(request), [completion = std::move(completion)](InstallationsResult<HttpResponse> answer) {
    if (!answer) return completion(failed(std::move(answer).error()));
    completion(true);
  }, true);
}

}  // namespace zol::messaging
