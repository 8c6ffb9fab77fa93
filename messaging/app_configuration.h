#pragma once
// The messaging layer's configuration sources in the application bundle: the JSON
// configuration carried Base64-encoded in Info.plist under "firebase_json_raw",
// property-list metadata under kMetadataPrefix, the service client's Info.plist flags
// and the default options record from GoogleService-Info.plist. The JSON configuration
// and the default options are read once, on first use, and kept. Thread-safe.
//
// Bad input never fails: an entry that is not Base64 text of a JSON object gives the
// empty configuration, a GoogleService-Info.plist that is missing or not a dictionary
// gives no default options; each logs one warning.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "messaging/service_options.h"
#include "platform/foundation/bundle.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kJsonConfigurationKey = "firebase_json_raw";
inline constexpr std::string_view kMetadataPrefix = "zolmessaging_";
inline constexpr std::string_view kDataCollectionDefaultFlag = "FirebaseDataCollectionDefaultEnabled";
inline constexpr std::string_view kAutoInitDefaultFlag = "FirebaseMessagingAutoInitEnabled";
inline constexpr std::string_view kAppDelegateProxyFlag = "FirebaseAppDelegateProxyEnabled";

class AppConfiguration {
 public:
  // `bundle` outlives the configuration.
  explicit AppConfiguration(const Bundle& bundle) : bundle_(bundle) {}

  // The decoded JSON configuration; an empty dictionary when absent or unreadable.
  const Value& jsonConfiguration() const;
  // The decoded JSON text, or "{}" when the entry is absent or unreadable.
  const std::string& jsonConfigurationText() const;
  // Typed reads of the JSON configuration with the caller's default.
  bool jsonFlag(std::string_view key, bool fallback) const;
  std::optional<std::string> jsonText(std::string_view key) const;

  // Info.plist entries whose key starts with kMetadataPrefix, keys kept as they are.
  Value metadata() const;
  // Info.plist entry kMetadataPrefix + key.
  std::optional<Value> metadataValue(std::string_view key) const;

  // An Info.plist flag when it holds a number (or a boolean); none otherwise.
  std::optional<bool> infoFlag(std::string_view key) const;
  const Value& info() const { return bundle_.infoDictionary(); }
  std::string bundleIdentifier() const { return bundle_.bundleIdentifier(); }
  // Application extensions live in bundles named "*.appex".
  bool isApplicationExtension() const;

  // GoogleService-Info.plist as an options record; none when missing or not a dictionary.
  const std::optional<ServiceOptions>& defaultOptions() const;

 private:
  void decodeJsonOnce() const;

  const Bundle& bundle_;
  mutable std::once_flag jsonOnce_;
  mutable Value json_;
  mutable std::string jsonText_;
  mutable std::once_flag optionsOnce_;
  mutable std::optional<ServiceOptions> defaultOptions_;
};

}  // namespace zol::messaging
