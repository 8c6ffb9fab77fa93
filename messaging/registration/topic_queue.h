#pragma once
// Sends the pending topic changes: only the first batch is worked on, and only while a
// default token exists; up to 10 of its topics are on the way at once. A change that
// failed for want of a network stays queued and is tried at the next resumption; any
// other answer, success or failure, completes its callers (on the main queue) and
// takes it off the list. The list is stored in the standard user defaults after every
// change and restored at start, so changes survive a restart (their callers do not).
//
// Threading: every method runs on the registration queue.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "messaging/registration/https_lanes.h"
#include "messaging/registration/pending_topic_list.h"
#include "messaging/registration/service_endpoints.h"
#include "messaging/registration/topic_requests.h"
#include "messaging/wall_clock.h"
#include "platform/foundation/user_defaults.h"

namespace zol::messaging {

inline constexpr std::string_view kPendingTopicsKey = "com.zol.messaging.pending-topics";
inline constexpr std::size_t kTopicRequestsAtOnce = 10;

class TopicQueue : public std::enable_shared_from_this<TopicQueue> {
 public:
  struct Parts {
    std::shared_ptr<TaskRunner> queue;
    std::shared_ptr<TaskRunner> mainQueue;
    std::shared_ptr<HttpsLanes> lanes;
    std::shared_ptr<const ServiceEndpoints> endpoints;
    UserDefaults& standardDefaults;
    std::shared_ptr<const WallClock> wallClock;
    // What a request is made of; read at every resumption.
    std::function<std::optional<std::string>()> defaultToken;
    std::function<CheckinRecord()> checkin;
    std::string bundleId;
    std::function<std::string()> appVersion;
  };

  explicit TopicQueue(Parts parts);

  void restore();
  // `topic` carries the "/topics/" prefix; the completion is called on the main queue.
  void add(const std::string& topic, TopicAction action, PendingTopicList::Completion completion);
  void resume();

  const PendingTopicList& list() const { return list_; }
  std::size_t inFlight() const { return inFlight_.size(); }

 private:
  std::optional<Error> checkBeforeSending(const std::string& topic, TopicAction action) const;
  void send(const std::string& topic, TopicAction action, const std::string& defaultToken);
  void finish(const std::string& topic, std::optional<Error> error);
  void persist();

  Parts parts_;
  PendingTopicList list_;
  std::set<std::string> inFlight_;  // topics of the first batch on their way
};

}  // namespace zol::messaging
