#pragma once
// Topic names and the subscription endpoint's requests and answers. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "messaging/registration/checkin_record.h"
#include "messaging/registration/registration_error.h"
#include "platform/expected.h"
#include "platform/https.h"

namespace zol::messaging {

inline constexpr std::string_view kTopicPrefix = "/topics/";

// The name with the "/topics/" prefix, as it is queued and sent.
std::string prefixedTopic(std::string_view name);
// "/topics/" followed by one or more of a-z, A-Z, 0-9 and "-_.~%".
bool isValidPrefixedTopic(std::string_view topic);

struct TopicRequestContext {
  std::string address;  // the subscription endpoint
  std::string bundleId;
  std::string appVersion;
  CheckinRecord checkin;
  std::string defaultToken;
};

HttpRequest topicRequest(const TopicRequestContext& context, std::string_view prefixedTopic, TopicAction action);
// Success when the text before the first "=" is "token" and a value follows.
Expected<void> readTopicAnswer(std::string_view body);

}  // namespace zol::messaging
