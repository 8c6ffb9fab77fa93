/*
 * Sends queued topic changes a batch at a time and keeps the pending list in the defaults so that
 * it survives a restart. add stores a change and calls resume, which sends what it can; each
 * answer returns through the queue and either finishes the change and resumes again, or leaves it
 * for a later resume. The list and the in-flight set have no lock, so calls belong on that queue.
 */
#include "messaging/registration/topic_queue.h"

#include "platform/log.h"

namespace zol::messaging {

TopicQueue::TopicQueue(Parts parts) : parts_(std::move(parts)) {}

// Replaces the whole list, so it must run before the first add, or changes queued until then are
// lost from memory.
void TopicQueue::restore() {
  auto stored = parts_.standardDefaults.objectForKey(kPendingTopicsKey);
  list_ = stored ? PendingTopicList::fromValue(*stored) : PendingTopicList{};
}

void TopicQueue::add(const std::string& topic, TopicAction action, PendingTopicList::Completion completion) {
  // Wraps the completion so that it runs on the main queue, never inside the call that finishes
  // the change.
  auto onMain = [main = parts_.mainQueue, completion = std::move(completion)](std::optional<Error> error) {
    if (completion) main->post([completion, error = std::move(error)] { completion(error); });
  };
  list_.add(topic, action, std::move(onMain));
  // Stored before anything is sent, so a change isn't lost if the process ends during the request.
  persist();
  resume();
}

void TopicQueue::resume() {
  // A change that fails before it is sent leaves the batch; go round until one is sent
  // or nothing can be.
  while (const auto* batch = list_.first()) {
    const auto defaultToken = parts_.defaultToken();
    // Without a default token nothing can be sent; the changes stay queued until resume is called
    // again.
    if (!defaultToken) return;
    std::optional<std::string> refused;
    std::optional<Error> reason;
    const TopicAction action = batch->action;
    for (const auto& topic : std::vector<std::string>(batch->topics)) {
      // The limit counts all requests under way, including those started by earlier calls.
      if (inFlight_.size() >= kTopicRequestsAtOnce) return;
      // A topic stays in the list until it is answered, so without this check each resume would
      // send it again.
      if (inFlight_.contains(topic)) continue;
      if (auto error = checkBeforeSending(topic, action)) {
        refused = topic;
        reason = std::move(error);
        break;
      }
      send(topic, action, *defaultToken);
    }
    // No refusal means that the batch has been sent or is under way. After a refusal the list
    // changes, so the loop fetches the batch afresh.
    if (!refused) return;
    finish(*refused, std::move(reason));
  }
}

std::optional<Error> TopicQueue::checkBeforeSending(const std::string& topic, TopicAction action) const {
  if (!isValidPrefixedTopic(topic)) return registration_errors::invalidTopicWhenSending(topic, action);
  if (!parts_.checkin().hasCredentials()) return registration_errors::missingCheckinForTopic();
  return std::nullopt;
}

void TopicQueue::send(const std::string& topic, TopicAction action, const std::string& defaultToken) {
  inFlight_.insert(topic);
  auto self = shared_from_this();
  // The topic leaves the in-flight set first, or a later resume would skip it. A network failure
  // returns without resuming, since an immediate retry could loop for as long as the network is
  // down.
  auto answered = [self, topic](Expected<void> result) {
    self->inFlight_.erase(topic);
    if (!result && isNetworkError(result.error())) {
      log::debug("Messaging", "A topic change waits for the network: " + result.error().describe());
      return;
    }
    self->finish(topic, result ? std::nullopt : std::optional<Error>(result.error()));
    self->resume();
  };
  auto address = parts_.endpoints->topics();
  if (!address) {
    // Posted like a real response, so the answer doesn't run inside the resume that is still
    // looping.
    parts_.queue->post([answered, error = address.error()] { answered(unexpected(error)); });
    return;
  }
  const TopicRequestContext context{*address, parts_.bundleId, parts_.appVersion(), parts_.checkin(), defaultToken};
  parts_.lanes->send(topicRequest(context, topic, action), [self, answered](Expected<HttpResponse> response) {
    // Returns to the queue before touching the list or the in-flight set, whichever thread the
    // response arrives on.
    self->parts_.queue->post([answered, response = std::move(response)] {
      if (!response) return answered(unexpected(response.error()));
      answered(readTopicAnswer(response->body));
    });
  });
}

void TopicQueue::finish(const std::string& topic, std::optional<Error> error) {
  // One topic may have several completions, and each gets the same outcome. Those made by add just
  // post to the main queue, so they can't change the list before it is stored.
  for (auto& completion : list_.finishFirst(topic)) completion(error);
  persist();
}

void TopicQueue::persist() {
  parts_.standardDefaults.setObject(kPendingTopicsKey, list_.toValue(parts_.wallClock->millisecondsSince1970()));
  parts_.standardDefaults.synchronize();
}

}  // namespace zol::messaging
