#pragma once
// The locale sent with a check-in: the first of the device's preferred languages that
// the messaging service knows, as the service spells it, else "en". Pure; any thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zol::messaging {

inline constexpr std::string_view kFallbackRegistrationLocale = "en";

// Each preferred language is tried in order: as written, then with "-" and "_" taken
// as equal and letter case ignored, then without its last subtag ("zh-Hans-CN",
// "zh-Hans", "zh").
std::string registrationLocale(const std::vector<std::string>& preferredLanguages);

// Every identifier the service knows, in the service's order.
std::span<const std::string_view> knownRegistrationLocales();

}  // namespace zol::messaging
