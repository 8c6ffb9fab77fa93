#pragma once
// Failures of device registration, in the messaging client's error domain: a numeric
// code and the failure reason. Network failures keep the HTTPS client's own domain and
// are passed on unchanged. Pure; any thread.

#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::messaging {

inline constexpr std::string_view kMessagingClientErrorDomain = "com.zol.messaging.client";

enum class RegistrationErrorCode : long {
  Unknown = 0,
  CheckinFailed = 6,
  InvalidDeviceAuth = 7,  // also: a delete without a sender
  InvalidTopicName = 8,
  MissingDeviceId = 501,
  MissingSender = 502,
  MissingScope = 503,
  MissingInstallations = 504,
  MissingApnsToken = 505,
  InvalidIdentity = 2001,
};

enum class TopicAction { Subscribe = 0, Unsubscribe = 1 };

namespace registration_errors {

Error make(RegistrationErrorCode code, std::string reason);
Error emptyResponse();
Error invalidFetchResponse();
Error identityReset();
Error missingSenderForFetch();
Error missingSenderForDelete();
Error missingCriticalInfo(RegistrationErrorCode code);
Error missingApnsToken();
Error checkinBeforeTokenFailed();
Error invalidDeviceAuth();
Error installationIdUnavailable();
Error invalidUnregisterResponse(std::string_view body);
Error topicResponseEmpty();
Error topicResponseWithoutToken(std::string_view body);
Error unparsableTopic(std::string_view topic, TopicAction action);
Error invalidTopicWhenSending(std::string_view topic, TopicAction action);
Error missingCheckinForTopic();

}  // namespace registration_errors

// Failures for which a topic change stays queued: the request never reached the service.
bool isNetworkError(const Error& error);

}  // namespace zol::messaging
