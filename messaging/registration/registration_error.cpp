/*
 * Builds the failures that registration and topic code report. Each builder supplies an English
 * reason and passes through make, which stamps the messaging client's domain on it. Callers can
 * tell these apart from transport failures by that domain, which is what isNetworkError tests.
 */
#include "messaging/registration/registration_error.h"

#include "platform/https.h"

namespace zol::messaging::registration_errors {

// The enumerator's value becomes the error's number, so MissingSender arrives as 502. Renumbering
// the enum changes what callers see.
Error make(RegistrationErrorCode code, std::string reason) {
  return Error::make(std::string(kMessagingClientErrorDomain), static_cast<long>(code), std::move(reason));
}

Error emptyResponse() { return make(RegistrationErrorCode::Unknown, "Empty response."); }

Error invalidFetchResponse() {
  return make(RegistrationErrorCode::Unknown, "Invalid fetch response, expected 'token' or 'Error' key");
}

Error identityReset() {
  return make(RegistrationErrorCode::InvalidIdentity, "Identity is invalid. Server request identity reset.");
}

Error missingSenderForFetch() {
  return make(RegistrationErrorCode::MissingSender,
              "Couldn't fetch token because a Sender ID was not supplied. A valid Sender ID is required to fetch an "
              "FCM token");
}

// Carries code 7, the same as invalidDeviceAuth, while the fetch counterpart carries 502. Code 7
// alone therefore doesn't tell a missing sender from a bad device ID; the reason text does.
Error missingSenderForDelete() {
  return make(RegistrationErrorCode::InvalidDeviceAuth,
              "Couldn't delete token because a Sender ID was not supplied. A valid Sender ID is required to delete an "
              "FCM token");
}

// The caller chooses the code, because the same text covers several kinds of missing information.
Error missingCriticalInfo(RegistrationErrorCode code) {
  return make(code, "Failed to send token request, missing critical info.");
}

Error missingApnsToken() {
  return make(RegistrationErrorCode::MissingApnsToken, "No APNS token specified before fetching FCM Token");
}

Error checkinBeforeTokenFailed() {
  return make(RegistrationErrorCode::CheckinFailed, "Failed to checkin before token registration.");
}

Error invalidDeviceAuth() { return make(RegistrationErrorCode::InvalidDeviceAuth, "Invalid device auth ID."); }

Error installationIdUnavailable() {
  return make(RegistrationErrorCode::InvalidIdentity, "Failed to get installation ID.");
}

// The body goes into the reason unaltered, so filtering is up to the caller; readDeletionAnswer
// passes it through printableText first.
Error invalidUnregisterResponse(std::string_view body) {
  return make(RegistrationErrorCode::Unknown, "Invalid unregister response " + std::string(body));
}

Error topicResponseEmpty() {
  return make(RegistrationErrorCode::Unknown, "Invalid registration response - zero length.");
}

Error topicResponseWithoutToken(std::string_view body) {
  return make(RegistrationErrorCode::Unknown,
              "Invalid registration response :'" + std::string(body) + "'. It is missing 'token' field.");
}

// Both outcomes share code 8 and differ in the last word: topic "a b" with Unsubscribe ends in
// "Will not unsubscribe."
Error unparsableTopic(std::string_view topic, TopicAction action) {
  return make(RegistrationErrorCode::InvalidTopicName,
              "Cannot parse topic name: '" + std::string(topic) + "'. Will not " +
                  (action == TopicAction::Subscribe ? "subscribe." : "unsubscribe."));
}

// TopicQueue uses this for a queued topic that fails isValidPrefixedTopic just before sending.
Error invalidTopicWhenSending(std::string_view topic, TopicAction action) {
  if (action == TopicAction::Subscribe)
    return make(RegistrationErrorCode::InvalidTopicName, "Invalid subscription topic :'" + std::string(topic) + "'");
  return make(RegistrationErrorCode::InvalidTopicName,
              "Invalid topic name : '" + std::string(topic) + "' for unsubscription.");
}

// Not a network error, so TopicQueue drops the change and reports this instead of keeping it
// queued.
Error missingCheckinForTopic() {
  return make(RegistrationErrorCode::MissingDeviceId,
              "Device ID and checkin info is not found. Will not proceed with subscription/unsubscription.");
}

}  // namespace zol::messaging::registration_errors

namespace zol::messaging {

// Compares the domain and ignores the code. The error ServiceEndpoints returns for a missing
// address also has the HTTPS domain, so it counts as a network error and leaves topic changes
// queued.
bool isNetworkError(const Error& error) { return error.domain == kHttpsErrorDomain; }

}  // namespace zol::messaging
