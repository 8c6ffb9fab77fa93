/*
 * Delivers named notifications, with an optional Value payload, to handlers registered in the same
 * process. addObserver returns an Observation that owns the registration, so the caller has to
 * store it for as long as it wants calls. The Observation knows its entry by id and refers to the
 * centre weakly, so holding one does not keep the centre alive.
 */
#pragma once
// The in-process notification centre (NSNotificationCenter). Thread-safe.
// Observers run synchronously on the posting thread, or on their runner if given.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"
#include "platform/value.h"

namespace zol {

inline constexpr std::string_view kUIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr std::string_view kUIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr std::string_view kUIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kUIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr std::string_view kUIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view kUIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr std::string_view kUIWindowDidBecomeVisibleNotification = "UIWindowDidBecomeVisibleNotification";
inline constexpr std::string_view kUIWindowDidBecomeHiddenNotification = "UIWindowDidBecomeHiddenNotification";

struct Notification {
  std::string name;
  Value userInfo;  // null when none
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // Removes its observer when destroyed; after that the handler is never called again.
  class Observation {
   public:
    Observation() = default;
    ~Observation();
    Observation(Observation&&) noexcept;
    Observation& operator=(Observation&&) noexcept;
    // One owner per registration: with copies, the first one destroyed would end the observation
    // for the others.
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

   private:
    friend class NotificationCenter;
    Observation(std::weak_ptr<NotificationCenter*> center, std::uint64_t id) : center_(std::move(center)), id_(id) {}
    // Refers to a shared cell holding the centre's address, so the centre itself need not be owned
    // by a shared_ptr.
    std::weak_ptr<NotificationCenter*> center_;
    std::uint64_t id_ = 0;
  };

  NotificationCenter();
  ~NotificationCenter();
  // Observations find the centre by address, which a copy would not share; deleting these also
  // rules out moves.
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // `runner` null: called on the posting thread.
  [[nodiscard]] Observation addObserver(std::string name, Handler handler,
                                        std::shared_ptr<TaskRunner> runner = nullptr);
  void post(std::string_view name, Value userInfo = nullptr);

 private:
  struct Entry {
    std::uint64_t id;
    std::string name;
    // Shared, so whoever holds a copy of the pointer keeps the handler alive after the entry is
    // erased.
    std::shared_ptr<Handler> handler;
    std::shared_ptr<TaskRunner> runner;
  };
  void remove(std::uint64_t id);
  bool isRegistered(std::uint64_t id);

  std::mutex mutex_;
  std::vector<Entry> entries_;
  // Starts at 1, so the first id differs from the 0 of a default-constructed Observation.
  std::uint64_t nextId_ = 1;
  std::shared_ptr<NotificationCenter*> self_;
};

}  // namespace zol
