/*
 * Fans each application callback out to the interceptors that respond to it and then to own_. Each
 * method takes a snapshot of strong references from interceptorsFor(), which holds the mutex only
 * while collecting, and makes its calls after the lock is released. Results are merged by kind:
 * void callbacks need no merging, bool callbacks prefer the answer of own_, and the two callbacks
 * with completions count down the participants before the system hears back. The participant count
 * is fixed before the first participant is called.
 */
#include "platform/uikit/app_delegate_relay.h"

#include <atomic>

#include "platform/log.h"
#include "platform/notifications/once_callback.h"

namespace zol {
namespace {

// Gathers one fetch result from each participant and answers the system once.
class FetchResultCombiner : public std::enable_shared_from_this<FetchResultCombiner> {
 public:
  // `participants` must equal the number of completions handed out and must not be zero, because
  // report() decrements the unsigned count before comparing it.
  FetchResultCombiner(std::size_t participants, std::shared_ptr<TaskRunner> mainQueue,
                      UIApplicationDelegateCallbacks::FetchCompletion system)
      : remaining_(participants), mainQueue_(std::move(mainQueue)), system_(std::move(system)) {}

  // Each completion owns a strong reference, so the combiner outlives
  // didReceiveRemoteNotification() for as long as a participant still holds one. The countdown is
  // right only if a participant reports a single time, hence the onceCallback wrapper.
  UIApplicationDelegateCallbacks::FetchCompletion completionForParticipant() {
    return onceCallback<UIBackgroundFetchResult>(
        [self = shared_from_this()](UIBackgroundFetchResult result) { self->report(result); },
        "a remote-notification fetch completion");
  }

 private:
  void report(UIBackgroundFetchResult result) {
    bool last = false;
    {
      // Participants may answer from different threads. Changing the flags and the count under one
      // lock means a single caller sees zero, and it does so with every result already merged.
      std::lock_guard lock(mutex_);
      anyNewData_ = anyNewData_ || result == UIBackgroundFetchResult::NewData;
      allFailed_ = allFailed_ && result == UIBackgroundFetchResult::Failed;
      last = --remaining_ == 0;
    }
    if (last) answer();
  }

  void answer() {
    // For example, Failed and NoData clear allFailed_ without setting anyNewData_, giving NoData;
    // adding one NewData to them gives NewData, whatever the order.
    const auto result = anyNewData_ ? UIBackgroundFetchResult::NewData
                        : allFailed_ ? UIBackgroundFetchResult::Failed
                                     : UIBackgroundFetchResult::NoData;
    // Moving system_ out is fine because the count reaches zero once. Posting makes the thread of
    // the last participant irrelevant.
    mainQueue_->post([system = std::move(system_), result] { system(result); });
  }

  std::mutex mutex_;
  std::size_t remaining_;
  bool anyNewData_ = false;
  // Starts true so that the first Failed keeps it true; a single other result clears it for good.
  bool allFailed_ = true;
  std::shared_ptr<TaskRunner> mainQueue_;
  UIApplicationDelegateCallbacks::FetchCompletion system_;
};

// A missing key or a value of another type leaves the relay on: 0 and 0.0 switch it off, while the
// string "0" does not.
bool flagAllowsRelay(const Value& infoDictionary, std::string_view key) {
  auto found = infoDictionary.find(key);
  if (found == infoDictionary.end()) return true;
  // Only a number (a property-list boolean is one) can switch it off.
  if (found->is_boolean()) return found->get<bool>();
  if (found->is_number()) return found->get<double>() != 0;
  return true;
}

}  // namespace

bool AppDelegateRelay::enabledByInfo(const Value& infoDictionary) {
  if (!infoDictionary.is_object()) return true;
  return flagAllowsRelay(infoDictionary, kAppDelegateProxyEnabledKey) &&
         flagAllowsRelay(infoDictionary, kAppDelegateRelayEnabledKey);
}

AppDelegateRelay::AppDelegateRelay(bool enabled, std::shared_ptr<TaskRunner> mainQueue,
                                   UIApplicationDelegateCallbacks& own)
    : enabled_(enabled), mainQueue_(std::move(mainQueue)), own_(own) {}

// Only records the state; the callbacks below forward in the same way whether or not this flag is
// set.
bool AppDelegateRelay::install() {
  if (!enabled_) return false;
  installed_ = true;
  return true;
}

std::string AppDelegateRelay::registerInterceptor(std::weak_ptr<UIApplicationDelegateCallbacks> interceptor) {
  std::lock_guard lock(mutex_);
  // The counter starts at 1 and is not reused after removal. The map sorts these as text, so
  // "AppDelegateInterceptor-10" comes before "AppDelegateInterceptor-2" and notification does not
  // follow registration order. Registering one object twice makes two entries, and it is then
  // called twice.
  std::string identifier = "AppDelegateInterceptor-" + std::to_string(nextIdentifier_++);
  interceptors_.emplace(identifier, std::move(interceptor));
  return identifier;
}

void AppDelegateRelay::unregisterInterceptor(const std::string& identifier) {
  // An unknown identifier is ignored. A notification that has already taken its snapshot can still
  // reach the removed interceptor.
  std::lock_guard lock(mutex_);
  interceptors_.erase(identifier);
}

std::size_t AppDelegateRelay::interceptorCount() const {
  // Counts entries, including those whose interceptor has gone but has not yet been swept out by
  // interceptorsFor().
  std::lock_guard lock(mutex_);
  return interceptors_.size();
}

std::vector<std::shared_ptr<UIApplicationDelegateCallbacks>> AppDelegateRelay::interceptorsFor(
    AppDelegateCallback callback) {
  std::vector<std::shared_ptr<UIApplicationDelegateCallbacks>> live;
  std::lock_guard lock(mutex_);
  for (auto entry = interceptors_.begin(); entry != interceptors_.end();) {
    if (auto interceptor = entry->second.lock()) {
      // respondsTo() runs with mutex_ held, so an implementation must not register or unregister
      // from it; the mutex is not recursive. The callbacks themselves run unlocked and may do
      // both.
      if (interceptor->respondsTo(callback)) live.push_back(std::move(interceptor));
      ++entry;
    } else {
      entry = interceptors_.erase(entry);
    }
  }
  return live;
}

bool AppDelegateRelay::respondsTo(AppDelegateCallback) const { return true; }

void AppDelegateRelay::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                        const std::string& deviceToken) {
  constexpr auto kCallback = AppDelegateCallback::DidRegisterForRemoteNotifications;
  for (const auto& interceptor : interceptorsFor(kCallback)) {
    interceptor->didRegisterForRemoteNotificationsWithDeviceToken(application, deviceToken);
  }
  if (own_.respondsTo(kCallback)) own_.didRegisterForRemoteNotificationsWithDeviceToken(application, deviceToken);
}

void AppDelegateRelay::didFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                                        const Error& error) {
  constexpr auto kCallback = AppDelegateCallback::DidFailToRegisterForRemoteNotifications;
  for (const auto& interceptor : interceptorsFor(kCallback)) {
    interceptor->didFailToRegisterForRemoteNotificationsWithError(application, error);
  }
  if (own_.respondsTo(kCallback)) own_.didFailToRegisterForRemoteNotificationsWithError(application, error);
}

void AppDelegateRelay::didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                                    FetchCompletion completion) {
  constexpr auto kCallback = AppDelegateCallback::DidReceiveRemoteNotification;
  auto interceptors = interceptorsFor(kCallback);
  // Asked once and kept, so the count and the final call agree even if an interceptor changes what
  // own_ responds to in the meantime.
  const bool ownTakesIt = own_.respondsTo(kCallback);
  const std::size_t participants = interceptors.size() + (ownTakesIt ? 1 : 0);
  if (participants == 0) {
    // Nobody reported anything: the system hears failed.
    mainQueue_->post([completion = std::move(completion)] { completion(UIBackgroundFetchResult::Failed); });
    return;
  }
  auto combiner = std::make_shared<FetchResultCombiner>(participants, mainQueue_, std::move(completion));
  // Every completion exists before anyone may answer, so an early answer cannot look like the last.
  std::vector<FetchCompletion> completions;
  // With two interceptors and own_ there are three completions: indexes 0 and 1 go to the
  // interceptors, and the last is left for own_.
  for (std::size_t i = 0; i < participants; ++i) completions.push_back(combiner->completionForParticipant());
  for (std::size_t i = 0; i < interceptors.size(); ++i) {
    interceptors[i]->didReceiveRemoteNotification(application, userInfo, std::move(completions[i]));
  }
  if (ownTakesIt) own_.didReceiveRemoteNotification(application, userInfo, std::move(completions.back()));
}

bool AppDelegateRelay::openURL(UIApplication& application, const std::string& url, const Value& options) {
  bool handled = false;
  for (const auto& interceptor : interceptorsFor(AppDelegateCallback::OpenURL)) {
    // The call stands to the left of `|| handled`; the other way round, short-circuiting would
    // skip the remaining interceptors after the first true.
    handled = interceptor->openURL(application, url, options) || handled;
  }
  // The delegate's own answer is the answer when it has one.
  if (own_.respondsTo(AppDelegateCallback::OpenURL)) return own_.openURL(application, url, options);
  return handled;
}

bool AppDelegateRelay::openURL(UIApplication& application, const std::string& url,
                               const std::string& sourceApplication, const Value& annotation) {
  bool handled = false;
  for (const auto& interceptor : interceptorsFor(AppDelegateCallback::OpenURLWithSourceApplication)) {
    handled = interceptor->openURL(application, url, sourceApplication, annotation) || handled;
  }
  // A false from own_ stands even when an interceptor returned true.
  if (own_.respondsTo(AppDelegateCallback::OpenURLWithSourceApplication)) {
    return own_.openURL(application, url, sourceApplication, annotation);
  }
  return handled;
}

bool AppDelegateRelay::continueUserActivity(UIApplication& application, const NSUserActivity& activity,
                                            RestorationHandler restoration) {
  bool handled = false;
  for (const auto& interceptor : interceptorsFor(AppDelegateCallback::ContinueUserActivity)) {
    // Each interceptor gets its own copy of `restoration`; only the final call to own_ may move
    // it.
    handled = interceptor->continueUserActivity(application, activity, restoration) || handled;
  }
  if (own_.respondsTo(AppDelegateCallback::ContinueUserActivity)) {
    return own_.continueUserActivity(application, activity, std::move(restoration));
  }
  return handled;
}

void AppDelegateRelay::handleEventsForBackgroundURLSession(UIApplication& application, const std::string& identifier,
                                                           std::function<void()> completion) {
  constexpr auto kCallback = AppDelegateCallback::HandleEventsForBackgroundURLSession;
  auto interceptors = interceptorsFor(kCallback);
  const bool ownTakesIt = own_.respondsTo(kCallback);
  const std::size_t participants = interceptors.size() + (ownTakesIt ? 1 : 0);
  if (participants == 0) {
    // With no participants the completion runs at once on the calling thread, not through the main
    // queue.
    completion();
    return;
  }
  // The system hears once, after everyone who took the events has finished.
  auto remaining = std::make_shared<std::atomic<std::size_t>>(participants);
  // participantDone is copied for each participant, so the system's completion sits behind a
  // shared pointer and all copies reach the same one.
  auto shared = std::make_shared<std::function<void()>>(std::move(completion));
  auto participantDone = [remaining, shared] {
    // fetch_sub returns the value before the subtraction, so 1 marks the last: two participants
    // see 2, then 1. The system's completion runs on the thread of whoever finishes last.
    if (remaining->fetch_sub(1) == 1) (*shared)();
  };
  for (const auto& interceptor : interceptors) {
    interceptor->handleEventsForBackgroundURLSession(application, identifier,
                                                     onceCallback<>(participantDone, "a background session completion"));
  }
  if (ownTakesIt) {
    own_.handleEventsForBackgroundURLSession(application, identifier,
                                             onceCallback<>(participantDone, "a background session completion"));
  }
}

}  // namespace zol
