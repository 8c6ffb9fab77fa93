/*
 * Turns a JSON object into a DeviceProfile, starting from the struct's defaults and overwriting
 * what the JSON names. load reads and parses the file, then hands the value to fromJson, which
 * refuses unknown keys before it reads the known ones. The small readers share one contract: an
 * absent key is success and leaves the target alone, and a wrong type is an error with the key's
 * path. The first error ends the reading, so a caller gets either a complete profile or one
 * message.
 */
#include "platform/device_profile.h"

#include <charconv>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string_view>

namespace zol {
namespace {

Unexpected<Error> profileError(std::string message) {
  return unexpected(Error::make("profile", 1, std::move(message)));
}

// Joins with a dot for messages: "screen" and "width" give "screen.width", while an empty parent,
// used for the top level, gives the bare key.
std::string keyPath(std::string_view parent, std::string_view key) {
  return parent.empty() ? std::string(key) : std::string(parent) + "." + std::string(key);
}

const char* typeName(const Value& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a text";
  if (value.is_array()) return "an array";
  return "an object";
}

Unexpected<Error> wrongType(std::string_view path, const char* expected, const Value& got) {
  return profileError("device profile key \"" + std::string(path) + "\" must be " + expected + ", not " +
                      typeName(got));
}

// Every key of `object` must be one of `allowed`.
Expected<void> checkKeys(const Value& object, std::string_view parent, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (auto name : allowed) known = known || key == name;
    // Stops at the first unknown key, so a misspelt name is reported instead of silently leaving a
    // default in place.
    if (!known) return profileError("device profile has unknown key \"" + keyPath(parent, key) + "\"");
  }
  return {};
}

Expected<void> readText(const Value& object, std::string_view parent, std::string_view key, std::string& out) {
  auto found = object.find(std::string(key));
  // Absence is success and `out` isn't written, which is how the default already in the profile
  // survives.
  if (found == object.end()) return {};
  if (!found->is_string()) return wrongType(keyPath(parent, key), "a text", *found);
  out = found->get<std::string>();
  return {};
}

Expected<void> readBool(const Value& object, std::string_view parent, std::string_view key, bool& out) {
  auto found = object.find(std::string(key));
  if (found == object.end()) return {};
  if (!found->is_boolean()) return wrongType(keyPath(parent, key), "a boolean", *found);
  out = found->get<bool>();
  return {};
}

// The lower bound for readNumber: zero passes NonNegative but fails Positive. Neither sets an
// upper bound.
enum class Range { NonNegative, Positive };

Expected<void> readNumber(const Value& object, std::string_view parent, std::string_view key, Range range,
                          double& out) {
  auto found = object.find(std::string(key));
  if (found == object.end()) return {};
  auto path = keyPath(parent, key);
  if (!found->is_number()) return wrongType(path, "a number", *found);
  double number = found->get<double>();
  // Both range tests negate the wanted comparison, so a NaN fails them too; `number <= 0` would
  // let it through.
  if (range == Range::Positive && !(number > 0)) return profileError("device profile key \"" + path + "\" must be positive");
  if (range == Range::NonNegative && !(number >= 0)) {
    return profileError("device profile key \"" + path + "\" must not be negative");
  }
  out = number;
  return {};
}

// Finds `key` and checks that it holds an object; null when absent.
Expected<const Value*> readObject(const Value& object, std::string_view key) {
  auto found = object.find(std::string(key));
  // Three outcomes: an error for a wrong type, a null pointer for an absent key, else a pointer to
  // the object. Callers therefore check the error first and the pointer second.
  if (found == object.end()) return static_cast<const Value*>(nullptr);
  if (!found->is_object()) return wrongType(key, "an object", *found);
  // Points into the caller's JSON, so it is valid only while that value lives unchanged.
  return &*found;
}

Expected<void> readScreen(const Value& json, ScreenSpec& screen) {
  auto object = readObject(json, "screen");
  ZOL_TRY(object);
  if (!*object) return {};
  // The parts are independent: {"width": 320} alone changes the width and keeps the default height
  // 852 and scale 3.
  ZOL_TRY(checkKeys(**object, "screen", {"width", "height", "scale"}));
  ZOL_TRY(readNumber(**object, "screen", "width", Range::Positive, screen.width));
  ZOL_TRY(readNumber(**object, "screen", "height", Range::Positive, screen.height));
  ZOL_TRY(readNumber(**object, "screen", "scale", Range::Positive, screen.scale));
  return {};
}

Expected<void> readInsets(const Value& json, EdgeInsets& insets) {
  auto object = readObject(json, "safeAreaInsets");
  ZOL_TRY(object);
  if (!*object) return {};
  constexpr std::string_view parent = "safeAreaInsets";
  ZOL_TRY(checkKeys(**object, parent, {"top", "left", "bottom", "right"}));
  // Insets may be zero, unlike the screen's sizes, since an edge may have nothing to keep clear
  // of.
  ZOL_TRY(readNumber(**object, parent, "top", Range::NonNegative, insets.top));
  ZOL_TRY(readNumber(**object, parent, "left", Range::NonNegative, insets.left));
  ZOL_TRY(readNumber(**object, parent, "bottom", Range::NonNegative, insets.bottom));
  ZOL_TRY(readNumber(**object, parent, "right", Range::NonNegative, insets.right));
  return {};
}

Expected<void> readBiometry(const Value& json, DeviceProfile& profile) {
  auto object = readObject(json, "biometry");
  ZOL_TRY(object);
  if (!*object) return {};
  ZOL_TRY(checkKeys(**object, "biometry", {"type", "enrolled"}));
  std::string type;
  // `type` stays empty both when the key is absent and when its text is "". The contains test in
  // the last branch tells them apart: absent keeps the profile's default, "" is an error.
  ZOL_TRY(readText(**object, "biometry", "type", type));
  if (type == "none") {
    profile.biometryType = BiometryType::None;
  } else if (type == "TouchID") {
    profile.biometryType = BiometryType::TouchID;
  } else if (type == "FaceID") {
    profile.biometryType = BiometryType::FaceID;
  } else if (!type.empty() || (*object)->contains("type")) {
    return profileError("device profile key \"biometry.type\" must be \"none\", \"TouchID\" or \"FaceID\"");
  }
  ZOL_TRY(readBool(**object, "biometry", "enrolled", profile.biometryEnrolled));
  return {};
}

Expected<void> readLanguages(const Value& json, std::vector<std::string>& languages) {
  auto found = json.find("preferredLanguages");
  if (found == json.end()) return {};
  if (!found->is_array()) return wrongType("preferredLanguages", "an array of texts", *found);
  // Collected aside and moved over only when every entry is text, so a bad entry leaves
  // `languages` unchanged. An empty array is accepted and replaces the default list with an empty
  // one.
  std::vector<std::string> read;
  for (const auto& language : *found) {
    if (!language.is_string()) return wrongType("preferredLanguages", "an array of texts", language);
    read.push_back(language.get<std::string>());
  }
  languages = std::move(read);
  return {};
}

// "17.5" -> {17, 5}; missing parts are 0.
bool parseVersion(std::string_view text, int& major, int& minor) {
  major = 0;
  minor = 0;
  auto dot = text.find('.');
  // Without a dot this is the whole text, because substr accepts npos as a length.
  auto majorText = text.substr(0, dot);
  auto [end, error] = std::from_chars(majorText.data(), majorText.data() + majorText.size(), major);
  // from_chars stops at the first character it can't use, so the end is compared as well: "17a"
  // parses 17 but is refused. An empty part fails too, as in ".5" or "17.".
  if (error != std::errc() || end != majorText.data() + majorText.size()) return false;
  if (dot == std::string_view::npos) return true;
  auto rest = text.substr(dot + 1);
  // Only the part up to a second dot counts: "17.5.1" gives 17 and 5, and whatever follows that
  // dot is never examined.
  auto minorText = rest.substr(0, rest.find('.'));
  auto [minorEnd, minorError] = std::from_chars(minorText.data(), minorText.data() + minorText.size(), minor);
  return minorError == std::errc() && minorEnd == minorText.data() + minorText.size();
}

}  // namespace

Expected<DeviceProfile> DeviceProfile::fromJson(const Value& json) {
  if (!json.is_object()) return profileError(std::string("device profile must be a JSON object, not ") + typeName(json));
  ZOL_TRY(checkKeys(json, "",
                    {"model", "idiom", "systemVersion", "screen", "safeAreaInsets", "darkMode", "preferredLanguages",
                     "locale", "timeZone", "passcodeSet", "biometry", "appStore", "network",
                     "photoAuthorization"}));
  DeviceProfile profile;
  ZOL_TRY(readText(json, "", "model", profile.model));
  ZOL_TRY(readText(json, "", "idiom", profile.idiom));
  // Checked on the resulting field, so the default has to satisfy the same rule as a value from
  // the JSON.
  if (profile.idiom != "phone" && profile.idiom != "pad") {
    return profileError("device profile key \"idiom\" must be \"phone\" or \"pad\"");
  }
  ZOL_TRY(readText(json, "", "systemVersion", profile.systemVersion));
  // Parsed only to validate; the profile keeps the text, and systemVersionAtLeast parses it again
  // when asked.
  int major = 0;
  int minor = 0;
  if (!parseVersion(profile.systemVersion, major, minor)) {
    return profileError("device profile key \"systemVersion\" must look like \"17.5\"");
  }
  ZOL_TRY(readScreen(json, profile.screen));
  ZOL_TRY(readInsets(json, profile.safeAreaInsets));
  ZOL_TRY(readBool(json, "", "darkMode", profile.darkMode));
  ZOL_TRY(readLanguages(json, profile.preferredLanguages));
  ZOL_TRY(readText(json, "", "locale", profile.locale));
  ZOL_TRY(readText(json, "", "timeZone", profile.timeZone));
  ZOL_TRY(readBool(json, "", "passcodeSet", profile.passcodeSet));
  ZOL_TRY(readBiometry(json, profile));
  ZOL_TRY(readBool(json, "", "appStore", profile.appStore));
  ZOL_TRY(readText(json, "", "photoAuthorization", profile.photoAuthorization));
  const auto& access = profile.photoAuthorization;
  if (access != "notDetermined" && access != "authorized" && access != "denied" && access != "restricted" &&
      access != "limited") {
    return profileError("device profile key \"photoAuthorization\" must be \"notDetermined\", \"authorized\", "
                        "\"denied\", \"restricted\" or \"limited\"");
  }
  auto network = readObject(json, "network");
  ZOL_TRY(network);
  // Taken over whole, without a check of its keys or value types. An absent key keeps the empty
  // object.
  if (*network) profile.network = **network;
  return profile;
}

Expected<DeviceProfile> DeviceProfile::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return profileError("cannot read device profile " + path);
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) return profileError("cannot read device profile " + path);
  // With exceptions off, a syntax error comes back as a discarded value, tested next. An empty
  // file ends up there as well.
  Value json = Value::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return profileError("device profile " + path + " is not valid JSON");
  auto profile = fromJson(json);
  // Puts the path in front, since messages from fromJson name only the key.
  if (!profile) return profileError(path + ": " + profile.error().message);
  return profile;
}

bool DeviceProfile::systemVersionAtLeast(int major, int minor) const {
  int ownMajor = 0;
  int ownMinor = 0;
  // A profile filled in without fromJson may hold a version that doesn't parse; it counts as older
  // than everything.
  if (!parseVersion(systemVersion, ownMajor, ownMinor)) return false;
  // The minor decides only between equal majors: 17.5 is at least 17.4 and 16.9, but not 18.0.
  return ownMajor != major ? ownMajor > major : ownMinor >= minor;
}

}  // namespace zol
