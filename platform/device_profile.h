#pragma once
// The simulated device: what the hardware, system and user settings look like.
// See docs/host-api.md for the JSON form and its defaults.

#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

struct ScreenSpec {
  double width = 393;
  double height = 852;
  double scale = 3;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

enum class BiometryType { None, TouchID, FaceID };

struct DeviceProfile {
  std::string model = "iPhone15,2";
  std::string idiom = "phone";
  std::string systemVersion = "17.5";
  ScreenSpec screen;
  EdgeInsets safeAreaInsets{59, 0, 34, 0};
  bool darkMode = false;
  std::vector<std::string> preferredLanguages{"en-US"};
  std::string locale = "en_US";
  std::string timeZone = "UTC";
  bool passcodeSet = true;
  BiometryType biometryType = BiometryType::FaceID;
  bool biometryEnrolled = true;
  bool appStore = false;
  Value network = Value::object();  // service address overrides and reachability
  // The application's photo-library access: "notDetermined", "authorized", "denied",
  // "restricted" or "limited".
  std::string photoAuthorization = "notDetermined";

  // Every key optional; unknown keys and wrong types are errors naming the key.
  static Expected<DeviceProfile> fromJson(const Value& json);
  static Expected<DeviceProfile> load(const std::string& path);

  // systemVersion >= "major.minor"
  bool systemVersionAtLeast(int major, int minor = 0) const;
};

}  // namespace zol
