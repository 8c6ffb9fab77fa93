/*
 * Builds and checks the data for a topic change without sending anything. A name gets its prefix,
 * is tested for allowed characters and goes into a form request; the answer's body is then read
 * for a token.
 */
#include "messaging/registration/topic_requests.h"

#include <algorithm>
#include <cctype>

#include "messaging/registration/form_encoding.h"

namespace zol::messaging {

std::string prefixedTopic(std::string_view name) { return std::string(kTopicPrefix) + std::string(name); }

bool isValidPrefixedTopic(std::string_view topic) {
  if (!topic.starts_with(kTopicPrefix)) return false;
  const std::string_view name = topic.substr(kTopicPrefix.size());
  // The emptiness test is needed because all_of accepts an empty range. Taking unsigned char
  // matters too: std::isalnum is undefined for negative values, which a plain char can hold.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
  });
}

HttpRequest topicRequest(const TopicRequestContext& context, std::string_view topic, TopicAction action) {
  FormFields fields{{"sender", context.defaultToken},     {"app", context.bundleId},
                    {"device", context.checkin.deviceId}, {"app_ver", context.appVersion},
                    {"X-gcm.topic", std::string(topic)},  {"X-scope", std::string(topic)}};
  // Both actions share one request; this extra field alone marks an unsubscription.
  if (action == TopicAction::Unsubscribe) fields.emplace_back("delete", "true");
  HttpRequest request;
  request.method = "POST";
  request.url = context.address;
  request.headers = {{"Authorization", context.checkin.authorization()},
                     {"app", context.bundleId},
                     {"info", context.checkin.versionInfo}};
  request.body = formBody(fields);
  return request;
}

Expected<void> readTopicAnswer(std::string_view body) {
  if (body.empty()) return unexpected(registration_errors::topicResponseEmpty());
  const auto equals = body.find('=');
  if (equals != std::string_view::npos && body.substr(0, equals) == "token") {
    // Only the value's first line counts: "token=abc\n" succeeds, while "token=\r\nabc" fails
    // because nothing precedes the line break.
    const std::string_view value = body.substr(equals + 1);
    if (!value.substr(0, value.find_first_of("\r\n")).empty()) return {};
  }
  return unexpected(registration_errors::topicResponseWithoutToken(printableText(body)));
}

}  // namespace zol::messaging
