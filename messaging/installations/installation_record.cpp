/*
 * Converts installation records to and from JSON and decides whether one is complete enough to
 * use. Parsing is lenient: text that is missing or of the wrong type becomes empty or absent
 * instead of failing the whole record. isValid draws the line afterwards, so code that parses
 * stored data has to ask it before relying on the result.
 */
#include "messaging/installations/installation_record.h"

namespace zol::messaging {
namespace {

std::optional<std::string> textAt(const Value& json, const char* key) {
  auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

double secondsSince1970(WallTime time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

WallTime wallTimeFrom(double seconds) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace

bool InstallationRecord::isValid() const {
  if (appId.empty() || appName.empty() || installationId.empty()) return false;
  switch (status) {
    case RegistrationStatus::Unregistered:
      return true;
    case RegistrationStatus::Registered:
      // A token that has already run out still passes; only the epoch, the default of
      // expirationDate, is refused as never set.
      return refreshToken && !refreshToken->empty() && authToken && !authToken->token.empty() &&
             authToken->expirationDate != WallTime{};
    case RegistrationStatus::Unknown:
      return false;
  }
  return false;
}

Value InstallationRecord::toJson() const {
  Value json{{"appId", appId},
             {"appName", appName},
             {"fid", installationId},
             {"status", status == RegistrationStatus::Registered     ? "registered"
                        : status == RegistrationStatus::Unregistered ? "unregistered"
                                                                     : "unknown"}};
  // Absent optionals write no key, so fromJson reads them back as absent and not as empty text.
  if (refreshToken) json["refreshToken"] = *refreshToken;
  if (authToken)
    json["authToken"] = Value{{"token", authToken->token}, {"expiration", secondsSince1970(authToken->expirationDate)}};
  if (migrationToken) json["migrationToken"] = *migrationToken;
  return json;
}

std::optional<InstallationRecord> InstallationRecord::fromJson(const Value& json) {
  // Text that failed to parse without exceptions arrives as a discarded value, which is no object
  // and ends here too.
  if (!json.is_object()) return std::nullopt;
  InstallationRecord record;
  record.appId = textAt(json, "appId").value_or("");
  record.appName = textAt(json, "appName").value_or("");
  record.installationId = textAt(json, "fid").value_or("");
  const std::string status = textAt(json, "status").value_or("");
  // Other or missing status text becomes Unknown, which isValid rejects.
  record.status = status == "registered"     ? RegistrationStatus::Registered
                  : status == "unregistered" ? RegistrationStatus::Unregistered
                                             : RegistrationStatus::Unknown;
  record.refreshToken = textAt(json, "refreshToken");
  record.migrationToken = textAt(json, "migrationToken");
  auto token = json.find("authToken");
  if (token != json.end() && token->is_object()) {
    auto text = textAt(*token, "token");
    auto expiration = token->find("expiration");
    // Both parts are needed: a token without a numeric expiration is left out, and a registered
    // record then fails isValid.
    if (text && expiration != token->end() && expiration->is_number())
      record.authToken = InstallationAuthToken{*text, wallTimeFrom(expiration->get<double>())};
  }
  return record;
}

}  // namespace zol::messaging
