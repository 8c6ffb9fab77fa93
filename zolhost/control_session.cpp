/*
 * Turns device-control commands into handler calls and shapes what the handlers give back into
 * JSON answers. handleLine parses a text line and passes it to handleCommand, which checks the
 * object, wraps the caller's answer callback in a one-shot reply, looks the command up in the
 * registry and runs its handler. Handlers get the session's one context, refreshed before each
 * call, and may reply after they return.
 */
#include "zolhost/control_session.h"

#include <atomic>
#include <exception>

#include "platform/log.h"

namespace zol {
namespace {

Value errorAnswer(std::string message) { return Value{{"ok", false}, {"error", std::move(message)}}; }

// Handlers may word an error with their command's name or without it; it is said once.
std::string namingCommand(const std::string& commandName, std::string message) {
  // For the name "quit", "quit: busy" stays as it is and "busy" becomes "quit: busy".
  const std::string prefix = commandName + ": ";
  return message.starts_with(prefix) ? message : prefix + message;
}

Value successAnswer(Value result) {
  Value answer{{"ok", true}};
  if (result.is_object()) {
    for (auto& [key, value] : result.items()) {
      // "ok" is the session's to set, so a handler's field of that name cannot change the outcome.
      if (key != "ok") answer[key] = value;
    }
  } else if (!result.is_null()) {
    answer["result"] = std::move(result);
  }
  return answer;
}

// Delivers the first answer and drops (and logs) any later one.
ControlReply onceReply(std::string commandName, Value id, ControlSession::Answer answer) {
  // Shared, because copies of the returned std::function must all see one flag.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [commandName = std::move(commandName), id = std::move(id), answer = std::move(answer),
          answered](Expected<Value> result) {
    if (answered->exchange(true)) {
      log::warning("DeviceControl", "command \"" + commandName + "\" answered twice; later answer dropped");
      return;
    }
    Value reply = result ? successAnswer(std::move(*result)) : errorAnswer(namingCommand(commandName, result.error().message));
    // Set after the result is merged, so the caller's id replaces any "id" the handler returned.
    if (!id.is_null()) reply["id"] = id;
    answer(std::move(reply));
  };
}

}  // namespace

// hooks_ is declared before context_, so it is already initialised when context_ takes its exit
// hook.
ControlSession::ControlSession(Environment& environment, UIApplication& application, Hooks hooks,
                               const ControlCommandRegistry& registry)
    : hooks_(std::move(hooks)), registry_(registry), context_{environment, application, nullptr, hooks_.exit} {}

void ControlSession::handleLine(std::string_view line, Answer answer) {
  Value command = Value::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (command.is_discarded()) {
    answer(errorAnswer("malformed control line: not JSON"));
    return;
  }
  handleCommand(command, std::move(answer));
}

void ControlSession::handleCommand(const Value& command, Answer answer, ControlSource source) {
  if (!command.is_object()) {
    answer(errorAnswer("malformed control command: expected a JSON object with \"cmd\""));
    return;
  }
  auto name = command.find("cmd");
  if (name == command.end() || !name->is_string()) {
    answer(errorAnswer("malformed control command: \"cmd\" must be a text naming the command"));
    return;
  }
  std::string commandName = name->get<std::string>();
  // An absent id and a null one end the same way: neither is echoed.
  Value id = command.contains("id") ? command["id"] : Value(nullptr);
  auto reply = onceReply(commandName, id, std::move(answer));
  const ControlCommand* found = registry_.find(commandName);
  if (!found) {
    reply(controlError("unknown command; {\"cmd\":\"help\"} lists the commands"));
    return;
  }
  // Handlers may keep the context until they reply, so it lives as long as the session.
  context_.runtime = hooks_.runtime ? hooks_.runtime() : nullptr;
  context_.source = source;
  try {
    // A handler that replied before throwing has used up the reply, so the error from the catch
    // below is then only logged.
    found->handler(command, context_, reply);
  } catch (const std::exception& error) {
    // A handler reading a field of the wrong type must not take the host down.
    reply(controlError(std::string("bad command: ") + error.what()));
  }
}

std::string ControlSession::formatAnswerLine(const Value& answer) {
  return "control: " + answer.dump(-1, ' ', false, Value::error_handler_t::replace);
}

}  // namespace zol
