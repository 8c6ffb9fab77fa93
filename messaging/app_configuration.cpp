/*
 * Reads the bundle's configuration for the messaging layer. The JSON reads all go through
 * decodeJsonOnce, which fills json_ and jsonText_ together on the first call; defaultOptions does
 * the same for the options record under its own flag. After that first fill neither is written
 * again, so the references handed out stay valid and unchanged for the object's lifetime. The
 * Info.plist reads keep no copy and ask the bundle on each call.
 */
#include "messaging/app_configuration.h"

#include "platform/foundation/crypto.h"
#include "platform/foundation/property_list.h"
#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "ServiceApps";

}  // namespace

void AppConfiguration::decodeJsonOnce() const {
  std::call_once(jsonOnce_, [this] {
    // Both defaults are set before the first early return, so every rejected entry leaves an empty
    // object with the matching text "{}", never a null value.
    json_ = Value::object();
    jsonText_ = "{}";
    auto entry = bundle_.objectForInfoDictionaryKey(kJsonConfigurationKey);
    if (!entry) return;
    if (!entry->is_string()) {
      log::warning(kLogCategory, "Info.plist entry firebase_json_raw is not Base64 text; the JSON configuration is empty");
      return;
    }
    auto bytes = crypto::base64Decode(entry->get<std::string>());
    if (!bytes) {
      log::warning(kLogCategory, "Info.plist entry firebase_json_raw is not valid Base64; the JSON configuration is empty");
      return;
    }
    // With exceptions off, a syntax error yields a discarded value that is not an object, so the
    // next check catches malformed text as well as arrays and scalars.
    Value parsed = Value::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
      log::warning(kLogCategory, "Info.plist entry firebase_json_raw is not a JSON object; the JSON configuration is empty");
      return;
    }
    json_ = std::move(parsed);
    // Moved only now, because parsing reads these bytes.
    jsonText_ = std::move(bytes).value();
  });
}

const Value& AppConfiguration::jsonConfiguration() const {
  decodeJsonOnce();
  return json_;
}

const std::string& AppConfiguration::jsonConfigurationText() const {
  decodeJsonOnce();
  return jsonText_;
}

// The fallback covers a missing key and any value that is neither boolean nor number: 0 gives
// false, 2 gives true, the string "true" gives the fallback.
bool AppConfiguration::jsonFlag(std::string_view key, bool fallback) const {
  const Value& json = jsonConfiguration();
  auto found = json.find(std::string(key));
  if (found == json.end()) return fallback;
  if (found->is_boolean()) return found->get<bool>();
  if (found->is_number()) return found->get<double>() != 0;
  return fallback;
}

std::optional<std::string> AppConfiguration::jsonText(std::string_view key) const {
  const Value& json = jsonConfiguration();
  auto found = json.find(std::string(key));
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Value AppConfiguration::metadata() const {
  Value result = Value::object();
  const Value& info = bundle_.infoDictionary();
  if (!info.is_object()) return result;
  for (const auto& [key, value] : info.items())
    if (std::string_view(key).starts_with(kMetadataPrefix)) result[key] = value;
  return result;
}

std::optional<Value> AppConfiguration::metadataValue(std::string_view key) const {
  return bundle_.objectForInfoDictionaryKey(std::string(kMetadataPrefix) + std::string(key));
}

// Keeps "not set" apart from "set to false": an entry of 0 gives false, while a missing or text
// entry gives none.
std::optional<bool> AppConfiguration::infoFlag(std::string_view key) const {
  auto entry = bundle_.objectForInfoDictionaryKey(key);
  if (!entry) return std::nullopt;
  if (entry->is_boolean()) return entry->get<bool>();
  if (entry->is_number()) return entry->get<double>() != 0;
  return std::nullopt;
}

bool AppConfiguration::isApplicationExtension() const { return bundle_.bundlePath().extension() == ".appex"; }

const std::optional<ServiceOptions>& AppConfiguration::defaultOptions() const {
  std::call_once(optionsOnce_, [this] {
    auto path = bundle_.urlForResource("GoogleService-Info", "plist");
    // Without the file the options stay empty and nothing is logged; the warning below is for a
    // file that is there but cannot be used.
    if (!path) return;
    auto contents = readPropertyList(*path);
    if (!contents || !contents->is_object()) {
      log::warning(kLogCategory, "GoogleService-Info.plist is not a dictionary; there are no default options");
      return;
    }
    defaultOptions_.emplace(std::move(contents).value());
  });
  return defaultOptions_;
}

}  // namespace zol::messaging
