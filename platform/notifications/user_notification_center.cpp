/*
 * Keeps one application's notification state: the permission it holds, the local requests waiting
 * for their date and the list of notifications already shown. Application calls are posted to the
 * main queue through onMain, so the request, prompt and delivered lists need no lock; the delegate
 * and observers have a mutex because they can be set from other threads. A request passes through
 * schedule, waits on a delayed task, then goes through fire to deliver, which asks the delegate in
 * the foreground or adds it straight to the list. Permission is read from the store at each
 * decision, so schedule and deliver each check it for themselves.
 */
#include "platform/notifications/user_notification_center.h"

#include <algorithm>
#include <cassert>

#include "platform/log.h"
#include "platform/notifications/once_callback.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "UserNotifications";

Error notificationError(long code, std::string message) {
  return Error::make(std::string(kUNErrorDomain), code, std::move(message));
}

using Callback = UNUserNotificationCenterDelegate::Callback;

}  // namespace

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::create(UNUserNotificationCenterConfig config) {
  // The constructor is private, which rules out make_shared. The object must be owned by a
  // shared_ptr, since onMain and the timers reach it through weak_from_this and would otherwise
  // drop all their work.
  return std::shared_ptr<UNUserNotificationCenter>(new UNUserNotificationCenter(std::move(config)));
}

UNUserNotificationCenter::~UNUserNotificationCenter() {
  // The queue is shared and can outlive this object, so timers still waiting are taken off it
  // here.
  for (const auto& [identifier, pending] : pending_) config_.mainQueue->cancelDelayed(pending.timer);
}

// Posts work that holds the centre only weakly: a queued task doesn't prolong its life, and work
// that is still queued when the centre goes away is dropped without running. While the work runs,
// self keeps the centre alive.
void UNUserNotificationCenter::onMain(std::function<void(UNUserNotificationCenter&)> work) {
  config_.mainQueue->post([weak = weak_from_this(), work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

void UNUserNotificationCenter::setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = std::move(delegate);
}

// Returns an owning pointer, so the delegate can't be destroyed in the middle of a callback, and
// the mutex is released before the caller uses it. Null when no delegate is set or it has gone.
std::shared_ptr<UNUserNotificationCenterDelegate> UNUserNotificationCenter::delegate() const {
  std::lock_guard lock(delegateMutex_);
  return delegate_.lock();
}

std::uint64_t UNUserNotificationCenter::addDelegateCallbackObserver(DelegateCallbackObserver observer) {
  std::lock_guard lock(delegateMutex_);
  const auto identifier = nextObserverId_++;
  observers_.emplace(identifier, std::move(observer));
  return identifier;
}

void UNUserNotificationCenter::removeDelegateCallbackObserver(std::uint64_t identifier) {
  std::lock_guard lock(delegateMutex_);
  observers_.erase(identifier);
}

void UNUserNotificationCenter::notifyObservers(const UNNotification& notification) {
  // Observers are copied under the lock and called outside it, because std::mutex is not recursive
  // and an observer may add or remove observers. One removed after the copy is made can still get
  // this notification.
  std::vector<DelegateCallbackObserver> observers;
  {
    std::lock_guard lock(delegateMutex_);
    for (const auto& [identifier, observer] : observers_) observers.push_back(observer);
  }
  for (const auto& observer : observers) observer(notification);
}

// ---- Permission

void UNUserNotificationCenter::saveAuthorization(UNAuthorizationStatus status, UNAuthorizationOptions granted) {
  // Loads the whole state and changes two fields, so anything else kept in the store survives the
  // save.
  auto state = config_.store->load();
  state.authorizationStatus = status;
  state.grantedOptions = granted;
  if (auto saved = config_.store->save(state); !saved) {
    log::error(kLogCategory, "cannot keep the notification permission: " + saved.error().describe());
  }
}

void UNUserNotificationCenter::requestAuthorization(UNAuthorizationOptions options, AuthorizationCompletion completion) {
  // Status and options decide the outcome. NotDetermined with Provisional is granted here;
  // NotDetermined or Provisional with a plain request waits for the prompt; every other pair is
  // answered from the stored status, so Denied gives false and Authorized gives true, whatever
  // options are asked for.
  onMain([options, completion = std::move(completion)](UNUserNotificationCenter& self) mutable {
    const auto state = self.config_.store->load();
    const bool provisionalRequest = contains(options, UNAuthorizationOptions::Provisional);
    if (state.authorizationStatus == UNAuthorizationStatus::NotDetermined && provisionalRequest) {
      // Provisional delivery is granted quietly, without a prompt.
      self.saveAuthorization(UNAuthorizationStatus::Provisional, options);
      completion(true, std::nullopt);
      return;
    }
    // An application with provisional permission can still ask for full permission, and that does
    // wait for the person. Repeating the provisional request does not: it falls through to the
    // immediate answer, true.
    const bool asks = state.authorizationStatus == UNAuthorizationStatus::NotDetermined ||
                      (state.authorizationStatus == UNAuthorizationStatus::Provisional && !provisionalRequest);
    if (!asks) {
      completion(allowsNotifications(state.authorizationStatus), std::nullopt);
      return;
    }
    self.waitingAuthorizations_.push_back({options, std::move(completion)});
  });
}

std::optional<UNAuthorizationOptions> UNUserNotificationCenter::showingAuthorizationPrompt() const {
  // Only the oldest waiting request counts as showing; later ones wait behind it and share its
  // answer.
  if (waitingAuthorizations_.empty()) return std::nullopt;
  return waitingAuthorizations_.front().options;
}

Expected<UNAuthorizationStatus> UNUserNotificationCenter::answerAuthorizationRequest(bool allow) {
  assert(config_.mainQueue->runsTasksOnCurrentThread());
  if (waitingAuthorizations_.empty()) {
    return unexpected(Error::make("control", 1, "no notification permission request is waiting"));
  }
  // One prompt answers every request that waited for it.
  auto waiting = std::move(waitingAuthorizations_);
  // A moved-from vector has unspecified contents, so it is cleared to make sure no answered
  // request is still listed as waiting.
  waitingAuthorizations_.clear();
  UNAuthorizationOptions granted = UNAuthorizationOptions::None;
  if (allow) {
    // The grant is the union of all waiting requests: Badge|Sound (3) and Alert (4) together give
    // 7. A refusal leaves it at None.
    for (const auto& request : waiting) granted |= request.options;
  }
  const auto status = allow ? UNAuthorizationStatus::Authorized : UNAuthorizationStatus::Denied;
  // Saved before the completions run, so one that reads the settings or schedules a notification
  // already meets the new status.
  saveAuthorization(status, granted);
  for (auto& request : waiting) request.completion(allow, std::nullopt);
  return status;
}

UNNotificationSettings UNUserNotificationCenter::notificationSettings() const {
  const auto state = config_.store->load();
  return UNNotificationSettings::forAuthorization(state.authorizationStatus, state.grantedOptions);
}

void UNUserNotificationCenter::getNotificationSettings(std::function<void(UNNotificationSettings)> completion) {
  onMain([completion = std::move(completion)](UNUserNotificationCenter& self) {
    completion(self.notificationSettings());
  });
}

// ---- Requests

std::optional<Error> UNUserNotificationCenter::schedule(UNNotificationRequest request) {
  // Every check that can fail comes before pending_ is touched, so a rejected replacement leaves
  // the earlier request with the same identifier in place and its timer running.
  if (request.identifier.empty()) {
    return notificationError(un_error::kNotificationInvalidNoContent, "a notification request needs an identifier");
  }
  if (!allowsNotifications(config_.store->load().authorizationStatus)) {
    return notificationError(un_error::kNotificationsNotAllowed, "Notifications are not allowed for this application");
  }
  if (request.trigger && request.trigger->kind != UNNotificationTrigger::Kind::Calendar) {
    return notificationError(un_error::kNotificationInvalidNoDate, "only calendar triggers can be scheduled");
  }
  // One reading of the clock serves both the fire date and the delay. Without a trigger the fire
  // date is now, the delay is zero, and the request still passes through pending_ and the queue.
  const Date now = clock().wallNow();
  std::optional<Date> fireDate = now;
  if (request.trigger) {
    if (request.trigger->dateComponents.empty()) {
      return notificationError(un_error::kNotificationInvalidNoDate, "the calendar trigger has no date components");
    }
    fireDate = config_.calendar.nextDate(now, request.trigger->dateComponents);
    if (!fireDate) {
      return notificationError(un_error::kNotificationInvalidNoDate, "the calendar trigger has no date ahead");
    }
  }
  auto existing = pending_.find(request.identifier);
  // The limit applies to new identifiers only. With 64 pending, replacing one of them succeeds
  // while a 65th identifier is refused.
  if (existing == pending_.end() && pending_.size() >= kMaxPendingRequests) {
    return notificationError(un_error::kTooManyPendingRequests, "too many pending notification requests");
  }
  if (existing != pending_.end()) {
    config_.mainQueue->cancelDelayed(existing->second.timer);
    pending_.erase(existing);
  }
  // Copied out first, because request is moved into the map entry below and the timer task needs
  // the identifier too.
  const std::string identifier = request.identifier;
  auto& entry = pending_[identifier];
  entry.request = std::move(request);
  entry.fireDate = *fireDate;
  // The wall clock and the platform clock move together, so the gap stays true.
  const auto delay = std::max(Duration::zero(), std::chrono::duration_cast<Duration>(*fireDate - now));
  // The task has to know its own timer id, which exists only once postDelayed has returned. The
  // shared slot is filled right after that, so the task must not run inside postDelayed itself.
  auto timerSlot = std::make_shared<Clock::TimerId>(0);
  entry.timer = config_.mainQueue->postDelayed(
      [weak = weak_from_this(), identifier, timerSlot] {
        if (auto self = weak.lock()) self->fire(identifier, *timerSlot);
      },
      delay);
  *timerSlot = entry.timer;
  return std::nullopt;
}

void UNUserNotificationCenter::fire(const std::string& identifier, Clock::TimerId timer) {
  auto found = pending_.find(identifier);
  // A replaced or removed request's timer may still run once.
  if (found == pending_.end() || found->second.timer != timer) return;
  // The request is copied before its entry is erased. The date is the planned fire date, not the
  // moment the task happened to run.
  UNNotification notification{found->second.request, found->second.fireDate};
  if (found->second.request.trigger && found->second.request.trigger->repeats) {
    auto request = found->second.request;
    // Erased before scheduling again, so schedule treats the request as new and doesn't try to
    // cancel the timer that is running now. The next date is searched from the current time. If
    // none is found or permission has gone, the repetition ends, but this occurrence still goes on
    // to deliver.
    pending_.erase(found);
    if (auto error = schedule(std::move(request))) {
      log::warning(kLogCategory, "a repeating notification stops: " + error->message);
    }
  } else {
    pending_.erase(found);
  }
  deliver(std::move(notification), [identifier](const Delivery& delivery) {
    if (!delivery.shown && !delivery.reason.empty()) {
      log::info(kLogCategory, "notification " + identifier + " was not shown: " + delivery.reason);
    }
  });
}

void UNUserNotificationCenter::addNotificationRequest(UNNotificationRequest request, ErrorCompletion completion) {
  onMain([request = std::move(request), completion = std::move(completion)](UNUserNotificationCenter& self) mutable {
    // The work is mutable so that the request can be moved out of the capture. The completion is
    // optional and gets nullopt on success.
    auto error = self.schedule(std::move(request));
    if (completion) completion(std::move(error));
  });
}

void UNUserNotificationCenter::getPendingNotificationRequests(
    std::function<void(std::vector<UNNotificationRequest>)> completion) {
  onMain([completion = std::move(completion)](UNUserNotificationCenter& self) { completion(self.pendingRequests()); });
}

void UNUserNotificationCenter::getDeliveredNotifications(std::function<void(std::vector<UNNotification>)> completion) {
  onMain([completion = std::move(completion)](UNUserNotificationCenter& self) {
    completion(self.deliveredNotifications());
  });
}

void UNUserNotificationCenter::removePendingNotificationRequests(std::vector<std::string> identifiers) {
  onMain([identifiers = std::move(identifiers)](UNUserNotificationCenter& self) {
    for (const auto& identifier : identifiers) {
      // Identifiers with no pending request are skipped. The timer is cancelled before the entry
      // that holds its id is erased.
      if (auto found = self.pending_.find(identifier); found != self.pending_.end()) {
        self.config_.mainQueue->cancelDelayed(found->second.timer);
        self.pending_.erase(found);
      }
    }
  });
}

void UNUserNotificationCenter::removeAllPendingNotificationRequests() {
  onMain([](UNUserNotificationCenter& self) {
    for (const auto& [identifier, pending] : self.pending_) self.config_.mainQueue->cancelDelayed(pending.timer);
    self.pending_.clear();
  });
}

void UNUserNotificationCenter::removeDeliveredNotifications(std::vector<std::string> identifiers) {
  onMain([identifiers = std::move(identifiers)](UNUserNotificationCenter& self) {
    std::erase_if(self.delivered_, [&](const UNNotification& notification) {
      return std::find(identifiers.begin(), identifiers.end(), notification.request.identifier) != identifiers.end();
    });
  });
}

void UNUserNotificationCenter::removeAllDeliveredNotifications() {
  onMain([](UNUserNotificationCenter& self) { self.delivered_.clear(); });
}

std::vector<UNNotificationRequest> UNUserNotificationCenter::pendingRequests() const {
  // Sorts pointers rather than copying requests twice. Equal fire dates keep the map's order,
  // which is by identifier.
  std::vector<const Pending*> ordered;
  for (const auto& [identifier, pending] : pending_) ordered.push_back(&pending);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Pending* a, const Pending* b) { return a->fireDate < b->fireDate; });
  std::vector<UNNotificationRequest> requests;
  for (const Pending* pending : ordered) requests.push_back(pending->request);
  return requests;
}

std::optional<Date> UNUserNotificationCenter::nextTriggerDate(const std::string& identifier) const {
  auto found = pending_.find(identifier);
  if (found == pending_.end()) return std::nullopt;
  return found->second.fireDate;
}

// ---- Showing and responding

void UNUserNotificationCenter::setForegroundQuery(std::function<bool()> isInForeground) {
  isInForeground_ = std::move(isInForeground);
}

void UNUserNotificationCenter::addDelivered(UNNotification notification) {
  // The list holds one entry per identifier: a notification shown again replaces the old one and
  // moves to the end as the newest.
  std::erase_if(delivered_, [&](const UNNotification& shown) {
    return shown.request.identifier == notification.request.identifier;
  });
  delivered_.push_back(std::move(notification));
  // The oldest leave the list first.
  if (delivered_.size() > kMaxDeliveredNotifications) {
    // Keeps the last 64 entries; with 65 in the list, only the first is erased.
    delivered_.erase(delivered_.begin(), delivered_.end() - kMaxDeliveredNotifications);
  }
}

// Ends in one of three ways: refused at once for lack of permission or of a delegate that
// presents, listed at once in the background, or decided later by the delegate's completion. The
// first two call done before this method returns.
void UNUserNotificationCenter::deliver(UNNotification notification, std::function<void(Delivery)> done) {
  assert(config_.mainQueue->runsTasksOnCurrentThread());
  if (!allowsNotifications(config_.store->load().authorizationStatus)) {
    done({false, false, UNNotificationPresentationOptions::None, "notifications are not allowed for this application"});
    return;
  }
  // Until a foreground query is set, the application counts as being in the background and the
  // notification is listed without asking the delegate.
  if (!isInForeground_ || !isInForeground_()) {
    addDelivered(std::move(notification));
    done({true, false, UNNotificationPresentationOptions::None, ""});
    return;
  }
  auto delegate = this->delegate();
  if (!delegate || !delegate->respondsTo(Callback::WillPresent)) {
    done({false, false, UNNotificationPresentationOptions::None, "no delegate presents it in the foreground"});
    return;
  }
  notifyObservers(notification);
  // The delegate may answer later and from another thread, so the closure owns copies of what it
  // needs and goes back to the main queue before touching the list. The wrapper lets only the
  // first answer through.
  auto completion = onceCallback<UNNotificationPresentationOptions>(
      [weak = weak_from_this(), notification, done = std::move(done)](UNNotificationPresentationOptions options) {
        auto self = weak.lock();
        if (!self) return;
        self->onMain([notification, done, options](UNUserNotificationCenter& center) {
          // Only Alert, List or Banner count as showing. Sound|Badge is reported with those
          // options but shown false, and stays off the list.
          const bool shown = showsNotification(options);
          if (shown) center.addDelivered(notification);
          done({shown, true, options, shown ? "" : "the delegate chose not to show it"});
        });
      },
      "the presentation completion");
  delegate->willPresentNotification(*this, notification, std::move(completion));
}

bool UNUserNotificationCenter::respond(UNNotification notification, std::string actionIdentifier,
                                       std::function<void()> completed) {
  assert(config_.mainQueue->runsTasksOnCurrentThread());
  // Taken off the list before the delegate is looked up, so the notification is gone even when
  // false is returned. In that case completed is not called.
  std::erase_if(delivered_, [&](const UNNotification& shown) {
    return shown.request.identifier == notification.request.identifier;
  });
  auto delegate = this->delegate();
  if (!delegate || !delegate->respondsTo(Callback::DidReceiveResponse)) return false;
  notifyObservers(notification);
  auto completion = onceCallback<>(
      [weak = weak_from_this(), completed = std::move(completed)] {
        auto self = weak.lock();
        // The caller's completed runs as a separate main-queue task, whichever thread the delegate
        // finishes on, and may be empty.
        if (self && completed) self->onMain([completed](UNUserNotificationCenter&) { completed(); });
      },
      "the notification response completion");
  delegate->didReceiveNotificationResponse(
      *this, UNNotificationResponse{std::move(notification), std::move(actionIdentifier)}, std::move(completion));
  return true;
}

std::optional<UNNotification> UNUserNotificationCenter::deliveredNotification(const std::string& identifier) const {
  for (const auto& notification : delivered_) {
    if (notification.request.identifier == identifier) return notification;
  }
  return std::nullopt;
}

bool UNUserNotificationCenter::openSettings(const std::optional<UNNotification>& notification) {
  // Observers are not told about this call, and notification may be empty when the request didn't
  // come from one.
  auto delegate = this->delegate();
  if (!delegate || !delegate->respondsTo(Callback::OpenSettings)) return false;
  delegate->openSettingsForNotification(*this, notification);
  return true;
}

std::vector<UNNotification> UNUserNotificationCenter::deliveredNotifications() const { return delivered_; }

}  // namespace zol
