#pragma once
// The topic changes not yet accepted or refused by the service: an ordered list of
// batches, each one action and a set of topics (with "/topics/"), with the completions
// waiting per topic. Completions live in memory only; the rest is stored as
// {"ts": milliseconds since 1970, "batches": [{"action": 0|1, "topics": [...]}]}.
// Plain value; the owner serialises access.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "messaging/registration/registration_error.h"
#include "platform/expected.h"
#include "platform/value.h"

namespace zol::messaging {

class PendingTopicList {
 public:
  // Called with none on success.
  using Completion = std::function<void(std::optional<Error>)>;

  struct Batch {
    TopicAction action = TopicAction::Subscribe;
    std::vector<std::string> topics;  // each once, in the order added
    std::map<std::string, std::vector<Completion>> completions;
  };

  // Joins the last batch when it has the same action, else starts a new one. A topic
  // already in that batch keeps its place; the completion waits with it.
  void add(const std::string& topic, TopicAction action, Completion completion);
  // The batch worked on; null when the list is empty.
  const Batch* first() const { return batches_.empty() ? nullptr : &batches_.front(); }
  // Takes `topic` out of the first batch and hands back its completions; an emptied
  // first batch goes.
  std::vector<Completion> finishFirst(const std::string& topic);

  bool empty() const { return batches_.empty(); }
  std::size_t batchCount() const { return batches_.size(); }

  Value toValue(std::int64_t nowMilliseconds) const;
  // Batches with a known action and at least one topic; anything else is dropped.
  static PendingTopicList fromValue(const Value& stored);

 private:
  std::vector<Batch> batches_;
};

}  // namespace zol::messaging
