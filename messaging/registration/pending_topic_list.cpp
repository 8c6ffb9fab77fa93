/*
 * Keeps topic changes in the order they were asked for, grouped into runs of one action, and turns
 * that list into a storable value and back. New changes join at the back while finished topics
 * leave from the front, so a subscribe followed by an unsubscribe of the same topic stays two
 * steps. Callbacks travel with their batch but are left out of the stored value.
 */
#include "messaging/registration/pending_topic_list.h"

#include <algorithm>

namespace zol::messaging {

void PendingTopicList::add(const std::string& topic, TopicAction action, Completion completion) {
  // Only the last batch is looked at: subscribe, unsubscribe and subscribe again of one topic make
  // three batches, which keeps the final state right.
  if (batches_.empty() || batches_.back().action != action) batches_.push_back(Batch{action, {}, {}});
  Batch& batch = batches_.back();
  if (std::find(batch.topics.begin(), batch.topics.end(), topic) == batch.topics.end()) batch.topics.push_back(topic);
  // Empty callbacks are left out here, so finishFirst hands back only ones that can be called.
  if (completion) batch.completions[topic].push_back(std::move(completion));
}

std::vector<PendingTopicList::Completion> PendingTopicList::finishFirst(const std::string& topic) {
  std::vector<Completion> waiting;
  if (batches_.empty()) return waiting;
  Batch& batch = batches_.front();
  std::erase(batch.topics, topic);
  if (auto found = batch.completions.find(topic); found != batch.completions.end()) {
    waiting = std::move(found->second);
    batch.completions.erase(found);
  }
  // The reference batch points into the vector and must not be used after this erase.
  if (batch.topics.empty()) batches_.erase(batches_.begin());
  return waiting;
}

Value PendingTopicList::toValue(std::int64_t nowMilliseconds) const {
  Value batches = Value::array();
  for (const auto& batch : batches_)
    batches.push_back(Value{{"action", static_cast<int>(batch.action)}, {"topics", batch.topics}});
  return Value{{"ts", nowMilliseconds}, {"batches", std::move(batches)}};
}

PendingTopicList PendingTopicList::fromValue(const Value& stored) {
  PendingTopicList list;
  if (!stored.is_object()) return list;
  auto batches = stored.find("batches");
  if (batches == stored.end() || !batches->is_array()) return list;
  for (const auto& entry : *batches) {
    if (!entry.is_object()) continue;
    auto action = entry.find("action");
    auto topics = entry.find("topics");
    if (action == entry.end() || !action->is_number_integer() || topics == entry.end() || !topics->is_array()) continue;
    const auto code = action->get<std::int64_t>();
    // Checked before the conversion to the enum: a stored 2 drops its batch instead of passing for
    // an unsubscribe.
    if (code != 0 && code != 1) continue;
    Batch batch{code == 0 ? TopicAction::Subscribe : TopicAction::Unsubscribe, {}, {}};
    for (const auto& topic : *topics)
      if (topic.is_string() &&
          std::find(batch.topics.begin(), batch.topics.end(), topic.get<std::string>()) == batch.topics.end())
        batch.topics.push_back(topic.get<std::string>());
    if (!batch.topics.empty()) list.batches_.push_back(std::move(batch));
  }
  return list;
}

}  // namespace zol::messaging
