/*
 * Answers check-in, registration and topic requests from state held in memory. The constructor
 * hooks serve into the HTTP service; serve sorts a request with kindOf, then uses an answer the
 * test queued for that kind or works one out from devices_. A client has to check in first, since
 * registration and topic requests need the device ID and secret that checkIn stored. serve holds
 * mutex_ for the whole request, so the private helpers it calls take no lock.
 */
#include "platform/testing/fake_messaging_service.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace zol {
namespace {

using Json = nlohmann::json;

FakeHttpService::Answer text(int status, std::string body) { return {status, std::move(body), "text/plain"}; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes form encoding: "%41+b" gives "A b". A percent sign without two hex digits after it is
// kept, so "100%" comes back unchanged.
std::string decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string identifierText(const Json& value) {
  // The unsigned test comes first because the library also counts unsigned numbers as integers,
  // and a value above the signed 64-bit range would turn negative. Other types, even a string of
  // digits, give empty text.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

}  // namespace

FakeMessagingService::FakeMessagingService() {
  http_.setResponder([this](const FakeHttpService::Request& request) { return serve(request); });
}

FakeMessagingService::~FakeMessagingService() = default;

FakeMessagingService::Kind FakeMessagingService::kindOf(const FakeHttpService::Request& request) {
  if (request.method != "POST") return Kind::Other;
  if (request.path == "/checkin") return Kind::Checkin;
  if (request.path == "/register") return Kind::Register;
  if (request.path == "/iid/register") return Kind::Topic;
  return Kind::Other;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its value. Empty pieces are kept:
// "a=1&&b" gives a with 1, an empty pair, then b with an empty value.
FakeMessagingService::Form FakeMessagingService::formOf(const FakeHttpService::Request& request) {
  Form form;
  std::size_t start = 0;
  const std::string& body = request.body;
  while (start <= body.size() && !body.empty()) {
    auto end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const auto equals = pair.find('=');
    if (equals == std::string::npos)
      form.emplace_back(decode(pair), "");
    else
      form.emplace_back(decode(pair.substr(0, equals)), decode(pair.substr(equals + 1)));
    start = end + 1;
  }
  return form;
}

std::optional<std::string> FakeMessagingService::field(const Form& form, const std::string& name) {
  // The first of several fields with the same name wins. An absent field gives no value, unlike
  // one that is present but empty.
  for (const auto& [key, value] : form)
    if (key == name) return value;
  return std::nullopt;
}

void FakeMessagingService::answerNext(Kind kind, int status, std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  scripted_[kind].push_back({status, std::move(body), std::move(contentType)});
}

void FakeMessagingService::setClock(std::function<std::int64_t()> nowMilliseconds) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(nowMilliseconds);
}

void FakeMessagingService::setCheckinTime(std::int64_t milliseconds) {
  std::lock_guard lock(mutex_);
  checkinTime_ = milliseconds;
}

std::vector<FakeHttpService::Request> FakeMessagingService::requests(Kind kind) const {
  return http_.requestsWhere([kind](const FakeHttpService::Request& request) { return kindOf(request) == kind; });
}

std::string FakeMessagingService::lastToken() const {
  std::lock_guard lock(mutex_);
  return lastToken_;
}

std::size_t FakeMessagingService::deviceCount() const {
  std::lock_guard lock(mutex_);
  return devices_.size();
}

bool FakeMessagingService::authorised(const FakeHttpService::Request& request) const {
  const auto header = request.header("authorization");
  const std::string prefix = "AidLogin ";
  if (!header || header->rfind(prefix, 0) != 0) return false;
  const std::string credentials = header->substr(prefix.size());
  const auto colon = credentials.find(':');
  if (colon == std::string::npos) return false;
  auto known = devices_.find(credentials.substr(0, colon));
  return known != devices_.end() && known->second == credentials.substr(colon + 1);
}

FakeHttpService::Answer FakeMessagingService::checkIn(const FakeHttpService::Request& request) {
  // With exceptions turned off, bad JSON becomes a discarded value, which is not an object and so
  // gets the 400.
  const Json body = Json::parse(request.body, nullptr, false);
  if (!body.is_object()) return {400, R"({"error":"not JSON"})", "application/json"};
  std::string deviceId = body.contains("id") ? identifierText(body["id"]) : "";
  std::string secret = body.contains("security_token") ? identifierText(body["security_token"]) : "";
  auto known = devices_.find(deviceId);
  // A known ID with the wrong secret also gets a new device; the old entry stays.
  if (known == devices_.end() || known->second != secret) {
    // Devices are never removed, so the count gives a fresh number: the first device gets ID
    // 4000000000000000001 and secret 7000000000000000007, the second ends in 02 and 14.
    const auto n = static_cast<std::uint64_t>(devices_.size() + 1);
    deviceId = std::to_string(4'000'000'000'000'000'000ULL + n);
    secret = std::to_string(7'000'000'000'000'000'000ULL + n * 7);
    devices_[deviceId] = secret;
  }
  // The clock runs with mutex_ held, so it must not call back into this object's locking methods.
  const std::int64_t now = clock_ ? clock_()
                                 : std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
  const Json answer{{"android_id", std::stoull(deviceId)},
                    {"security_token", std::stoull(secret)},
                    {"time_msec", checkinTime_.value_or(now)},
                    {"version_info", "zol-version-info-1"},
                    {"digest", "digest-" + std::to_string(devices_.size())},
                    {"device_data_version_info", "zol-device-data-1"},
                    {"setting", Json::array({Json{{"name", "gcm_secure_mode"}, {"value", "1"}},
                                             Json{{"name", "no_value"}}})}};
  checkinTime_.reset();
  return {200, answer.dump(), "application/json"};
}

FakeHttpService::Answer FakeMessagingService::serve(const FakeHttpService::Request& request) {
  const Kind kind = kindOf(request);
  std::lock_guard lock(mutex_);
  // A queued answer comes before any authorisation check and leaves devices, tokens and a set
  // check-in time untouched.
  if (auto& queued = scripted_[kind]; !queued.empty()) {
    auto answer = std::move(queued.front());
    queued.pop_front();
    return answer;
  }
  switch (kind) {
    case Kind::Checkin:
      return checkIn(request);
    case Kind::Register: {
      if (!authorised(request)) return text(401, "Error=AUTHENTICATION_FAILED");
      const Form form = formOf(request);
      // No list of tokens is kept: a delete only echoes the appid, and lastToken_ stays as it was.
      if (field(form, "delete") == "true") return text(200, "deleted=" + field(form, "appid").value_or(""));
      const auto appid = field(form, "appid");
      // The counter makes each token new: appid "app" gets "app:APA91b-1" first, and a request
      // without an appid then gets "APA91b-2".
      lastToken_ = (appid ? *appid + ":" : std::string()) + "APA91b-" + std::to_string(++issued_);
      return text(200, "token=" + lastToken_);
    }
    case Kind::Topic: {
      if (!authorised(request)) return text(401, "Error=AUTHENTICATION_FAILED");
      return text(200, "token=" + field(formOf(request), "sender").value_or(""));
    }
    case Kind::Other:
      break;
  }
  return text(404, "Error=NOT_FOUND");
}

}  // namespace zol
