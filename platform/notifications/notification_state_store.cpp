/*
 * Converts one application's notification state to and from its entry in a document shared by all
 * applications, and caches it. The first load reads the whole document and picks the entry under
 * the bundle identifier; later loads return the cache. A save updates the cache, reads the
 * document afresh, replaces this application's entry and writes everything back. Both run under
 * the mutex and leave the actual reading and writing to the subclass.
 */
#include "platform/notifications/notification_state_store.h"

#include <cctype>

#include "platform/log.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "UserNotifications";

std::string hexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Unsigned, so that a byte of 0x80 or more cannot turn into a negative index. 0xA5 becomes "a5".
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// Takes digits of either case and refuses the whole text on an odd length or a wrong character:
// "a5" gives 10 * 16 + 5 = 165, while "a" and "g0" give nothing.
std::optional<std::string> bytesFromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace

// Each field is checked by itself: one that is missing or of the wrong type keeps its default and
// the others still load.
AppNotificationState NotificationStateStore::fromValue(const Value& entry) {
  AppNotificationState state;
  if (!entry.is_object()) return state;
  if (auto status = entry.find("authorizationStatus"); status != entry.end() && status->is_number_integer()) {
    int raw = status->get<int>();
    if (raw >= 0 && raw <= static_cast<int>(UNAuthorizationStatus::Ephemeral)) {
      state.authorizationStatus = static_cast<UNAuthorizationStatus>(raw);
    }
  }
  if (auto options = entry.find("grantedOptions"); options != entry.end() && options->is_number_unsigned()) {
    // Bits above the low eight are dropped: 0x141 loads as 0x41.
    state.grantedOptions = static_cast<UNAuthorizationOptions>(options->get<unsigned>() & 0xFFu);
  }
  if (auto registered = entry.find("registeredForRemoteNotifications");
      registered != entry.end() && registered->is_boolean()) {
    state.registeredForRemoteNotifications = registered->get<bool>();
  }
  if (auto token = entry.find("deviceToken"); token != entry.end() && token->is_string()) {
    // Text that is not hex counts as no token, so a new one is made when it is next needed.
    state.deviceToken = bytesFromHex(token->get<std::string>()).value_or("");
  }
  return state;
}

Value NotificationStateStore::toValue(const AppNotificationState& state) {
  return Value{{"authorizationStatus", static_cast<int>(state.authorizationStatus)},
               {"grantedOptions", static_cast<unsigned>(state.grantedOptions)},
               {"registeredForRemoteNotifications", state.registeredForRemoteNotifications},
               {"deviceToken", hexText(state.deviceToken)}};
}

AppNotificationState NotificationStateStore::load() {
  std::lock_guard lock(mutex_);
  if (cached_) return *cached_;
  auto all = readAllImpl();
  if (!all) {
    log::warning(kLogCategory, "cannot read the device's notification state: " + all.error().describe());
    // The default is cached after a failure as well, so later loads neither read again nor repeat
    // the warning.
    cached_ = AppNotificationState{};
  } else if (!*all || !(*all)->is_object() || !(*all)->contains(bundleIdentifier_)) {
    cached_ = AppNotificationState{};
  } else {
    cached_ = fromValue((**all)[bundleIdentifier_]);
  }
  return *cached_;
}

Expected<void> NotificationStateStore::save(const AppNotificationState& state) {
  std::lock_guard lock(mutex_);
  cached_ = state;
  // Read again: another application of the device may have saved since.
  auto all = readAllImpl();
  Value merged = all && *all && (*all)->is_object() ? **all : Value::object();
  merged[bundleIdentifier_] = toValue(state);
  return writeAllImpl(merged);
}

}  // namespace zol
