// Device-control commands for the device owner's side of authentication: answering
// a prompt, changing biometry or the passcode, choosing a shared web credential.

#include "platform/device_control.h"
#include "platform/keychain.h"
#include "platform/local_authentication.h"
#include "platform/shared_web_credentials.h"

namespace zol::storage {
namespace {

// Uses the same spellings that the biometry command accepts, so a reported type can be sent back
// unchanged.
const char* biometryName(BiometryType type) {
  switch (type) {
    case BiometryType::None: return "none";
    case BiometryType::TouchID: return "TouchID";
    case BiometryType::FaceID: return "FaceID";
  }
  // Reached only by a value outside the enumerators; the switch has no default, which lets a
  // compiler warn when a new type lacks a case.
  return "none";
}

// Answers the prompt that is showing and replies with the reason it gave, so the caller can check
// which request was answered.
void authenticate(const Value& command, ControlContext& context, ControlReply reply) {
  auto& authentication = context.environment.localAuthentication;
  if (!authentication) return reply(controlError("authenticate: this host has no device authentication"));
  auto result = command.find("result");
  // A missing result, a non-string one and an unknown name all end up as an empty answer and share
  // the error below.
  auto answer = result != command.end() && result->is_string() ? promptAnswerNamed(result->get<std::string>())
                                                                : std::nullopt;
  if (!answer) {
    return reply(controlError(
        "authenticate: \"result\" must be \"success\", \"cancel\", \"fail\", \"fallback\" or \"lockout\""));
  }
  // Fetched before answering, because afterwards this prompt may no longer be the one showing.
  auto prompt = authentication->showingPrompt();
  if (auto answered = authentication->answerPrompt(*answer); !answered) {
    return reply(controlError("authenticate: " + answered.error().message));
  }
  reply(Value{{"reason", prompt ? prompt->reason : ""}});
}

// Starts from the device's current state and overrides only the members given. On a FaceID device,
// {"enrolled": false} keeps the type and replies with "FaceID" and false; an empty command changes
// nothing and reports the current state.
void biometry(const Value& command, ControlContext& context, ControlReply reply) {
  auto& authentication = context.environment.localAuthentication;
  if (!authentication) return reply(controlError("biometry: this host has no device authentication"));
  BiometryType type = authentication->biometryType();
  bool enrolled = authentication->biometryEnrolled();
  if (auto given = command.find("type"); given != command.end()) {
    // A non-string type becomes "", which matches no name and so falls through to the error.
    std::string name = given->is_string() ? given->get<std::string>() : "";
    if (name == "none") {
      type = BiometryType::None;
    } else if (name == "TouchID") {
      type = BiometryType::TouchID;
    } else if (name == "FaceID") {
      type = BiometryType::FaceID;
    } else {
      return reply(controlError("biometry: \"type\" must be \"none\", \"TouchID\" or \"FaceID\""));
    }
  }
  if (auto given = command.find("enrolled"); given != command.end()) {
    if (!given->is_boolean()) return reply(controlError("biometry: \"enrolled\" must be true or false"));
    enrolled = given->get<bool>();
  }
  // Applied once both members have passed their checks, so a valid type with a bad enrolled value
  // leaves the device as it was.
  authentication->setBiometry(type, enrolled);
  reply(Value{{"type", biometryName(type)}, {"enrolled", enrolled}});
}

// Requires an explicit boolean, since a default could remove the passcode, and keychain items with
// it, by accident.
void passcode(const Value& command, ControlContext& context, ControlReply reply) {
  auto& authentication = context.environment.localAuthentication;
  if (!authentication) return reply(controlError("passcode: this host has no device authentication"));
  auto set = command.find("set");
  if (set == command.end() || !set->is_boolean()) return reply(controlError("passcode: \"set\" must be true or false"));
  // Read before the change: the keychain is told only when a passcode that was set goes away, not
  // when false is sent twice.
  bool wasSet = authentication->passcodeSet();
  authentication->setPasscodeSet(set->get<bool>());
  // As on a phone, what needed the passcode goes with it.
  if (wasSet && !set->get<bool>() && context.environment.keychain) context.environment.keychain->deviceDidRemovePasscode();
  reply(Value{{"set", set->get<bool>()}});
}

// Answers the chooser with an index or a cancellation. {"index": 0} picks the first entry;
// {"cancel": true, "index": 0} cancels, because the index is then not looked at.
void pickWebCredential(const Value& command, ControlContext& context, ControlReply reply) {
  auto& credentials = context.environment.sharedWebCredentials;
  if (!credentials) return reply(controlError("pickWebCredential: this host has no shared web credentials"));
  // Left empty, this tells choose that the owner cancelled.
  std::optional<std::size_t> index;
  auto cancel = command.find("cancel");
  // Only a boolean true cancels; false or another type counts as absent, and an index is then
  // required.
  bool cancelled = cancel != command.end() && cancel->is_boolean() && cancel->get<bool>();
  if (!cancelled) {
    auto given = command.find("index");
    // The sign is checked before the conversion to size_t below, where -1 would turn into a huge
    // index. A fraction such as 1.0 is refused too. The upper bound is not checked here; an error
    // from choose is passed on to the caller.
    if (given == command.end() || !given->is_number_integer() || given->get<long long>() < 0) {
      return reply(controlError("pickWebCredential: give \"index\" (from 0) or \"cancel\": true"));
    }
    index = given->get<std::size_t>();
  }
  if (auto chosen = credentials->choose(index); !chosen) {
    return reply(controlError("pickWebCredential: " + chosen.error().message));
  }
  reply(Value::object());
}

}  // namespace

// The handlers live in the unnamed namespace and are reached through these registrations. The help
// texts repeat the accepted members by hand, so change them together with the checks above.
ZOL_REGISTER_CONTROL_COMMAND(deviceAuthenticate, "authenticate",
                             "{\"result\": \"success\"|\"cancel\"|\"fail\"|\"fallback\"|\"lockout\"} answers the "
                             "authentication prompt that is showing",
                             authenticate);
ZOL_REGISTER_CONTROL_COMMAND(deviceBiometry, "biometry",
                             "{\"type\": \"none\"|\"TouchID\"|\"FaceID\", \"enrolled\": bool} changes the device's "
                             "biometry from now on",
                             biometry);
ZOL_REGISTER_CONTROL_COMMAND(devicePasscode, "passcode",
                             "{\"set\": bool} sets or removes the passcode; removing it deletes the keychain items "
                             "that need it",
                             passcode);
ZOL_REGISTER_CONTROL_COMMAND(devicePickWebCredential, "pickWebCredential",
                             "{\"index\": n} or {\"cancel\": true} answers the shared web credential chooser",
                             pickWebCredential);

}  // namespace zol::storage
