#pragma once
// The device's check-in: kept while it has a device ID and secret and is less than 7
// days old with an unchanged locale (or no locale stored yet), sent again otherwise.
// One check-in runs at a time; callers arriving meanwhile wait for its result. A result
// that cannot be stored clears the check-in and is returned as the error.
//
// Threading: every method runs on the registration queue; completions are called
// there, exactly once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/registration/checkin_store.h"
#include "messaging/registration/service_endpoints.h"
#include "messaging/wall_clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/https.h"

namespace zol::messaging {

// Standard user defaults key of the locale the check-in was last judged with.
inline constexpr std::string_view kRegistrationLocaleKey = "com.zol.messaging.registration-locale";
inline constexpr std::int64_t kCheckinValidMilliseconds = 604'800'000;  // 7 days

class CheckinService : public std::enable_shared_from_this<CheckinService> {
 public:
  using Completion = std::function<void(Expected<CheckinRecord>)>;

  struct Parts {
    std::shared_ptr<TaskRunner> queue;
    std::shared_ptr<HttpsClient> https;
    std::shared_ptr<const ServiceEndpoints> endpoints;
    std::shared_ptr<CheckinStore> store;
    UserDefaults& standardDefaults;
    std::shared_ptr<const WallClock> wallClock;
    std::function<CheckinDevice()> device;  // read at each check-in
  };

  explicit CheckinService(Parts parts);

  // Reads the stored check-in into memory.
  void load();
  const CheckinRecord& current() const { return current_; }
  // The stored locale, none before the first judgement.
  std::optional<std::string> storedLocale() const;

  // The valid check-in, checking in first when there is none.
  void ensure(Completion completion);
  // Forgets the check-in, in memory and in storage.
  Expected<void> remove();

 private:
  bool currentIsValid();
  void checkIn();
  void finish(const Expected<CheckinRecord>& result);

  Parts parts_;
  CheckinRecord current_;
  std::vector<Completion> waiters_;
};

}  // namespace zol::messaging
