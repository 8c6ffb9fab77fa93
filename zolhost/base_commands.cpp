// The device-control commands every host answers: quit, describe, appState,
// memoryWarning and help.

#include "platform/device_control.h"
#include "platform/local_authentication.h"
#include "platform/shared_web_credentials.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_edit_menu.h"
#include "platform/uikit/ui_keyboard.h"
#include "zolhost/view_hierarchy.h"

namespace zol {
namespace {

// The exit callback is optional; where none is set, the command only answers with an empty object
// and the run goes on.
void quit(const Value& /*command*/, ControlContext& context, ControlReply reply) {
  // Answer first so the caller sees it before the run ends.
  reply(Value::object());
  if (context.exit) context.exit(0);
}

// Starts from the window's description and adds keys to the same object. "keyboard" and "editMenu"
// are there in every answer, while "authenticationPrompt" and "webCredentialChooser" appear only
// while such a thing is showing, so a reader must allow for their absence.
void describe(const Value& /*command*/, ControlContext& context, ControlReply reply) {
  auto window = context.application.delegate().window();
  Value answer = describeWindow(window.get());
  // What waits for the person holding the device shows over the window.
  const Environment& environment = context.environment;
  // The environment may have no authentication service. That case yields nullopt, just like a
  // service with nothing on show, and both leave the key out.
  if (auto prompt = environment.localAuthentication ? environment.localAuthentication->showingPrompt() : std::nullopt) {
    answer["authenticationPrompt"] = Value{{"source", prompt->source == PromptSource::Keychain ? "keychain" : "policy"},
                                           {"reason", prompt->reason},
                                           {"fallbackTitle", prompt->fallbackTitle}};
  }
  answer["keyboard"] = UIKeyboard::shared().describe();
  answer["editMenu"] = UIEditMenuPresentation::shared().describe();
  // The same pattern as for the authentication prompt: no service and no open chooser look alike
  // to the caller.
  if (auto chooser = environment.sharedWebCredentials ? environment.sharedWebCredentials->showingChooser()
                                                      : std::nullopt) {
    answer["webCredentialChooser"] = *chooser;
  }
  reply(std::move(answer));
}

// Serves as both query and change. Without "state" it only reads; with one it moves the
// application first and then answers. A value that is not a string or not one of the three names
// is refused before anything moves.
void appState(const Value& command, ControlContext& context, ControlReply reply) {
  auto state = command.find("state");
  if (state == command.end()) {
    reply(Value{{"state", applicationStateName(context.application.applicationState())}});
    return;
  }
  if (!state->is_string()) {
    reply(controlError("\"state\" must be \"active\", \"inactive\" or \"background\""));
    return;
  }
  // This refers to the string inside the command without copying it, and relies on the type check
  // above, as get_ref throws for another type.
  const std::string& name = state->get_ref<const std::string&>();
  // Left without a value on purpose of the branches below: each one either sets it or returns, and
  // a new branch must do the same.
  UIApplicationState target;
  if (name == "active") {
    target = UIApplicationState::Active;
  } else if (name == "inactive") {
    target = UIApplicationState::Inactive;
  } else if (name == "background") {
    target = UIApplicationState::Background;
  } else {
    reply(controlError("\"state\" must be \"active\", \"inactive\" or \"background\", not \"" + name + "\""));
    return;
  }
  context.application.moveToState(target);
  // The state is read back rather than echoed, so the answer shows where the application ended up
  // after the move.
  reply(Value{{"state", applicationStateName(context.application.applicationState())}});
}

// The reply follows the call, so whatever the application does within it has happened before the
// caller gets the answer.
void memoryWarning(const Value& /*command*/, ControlContext& context, ControlReply reply) {
  context.application.receiveMemoryWarning();
  reply(Value::object());
}

// The list is built from the registry on each call, so a newly registered command shows up here
// with no change to this function.
void help(const Value& /*command*/, ControlContext& /*context*/, ControlReply reply) {
  Value commands = Value::array();
  for (const auto& entry : ControlCommandRegistry::shared().commands()) {
    commands.push_back(Value{{"cmd", entry.name}, {"summary", entry.summary}});
  }
  reply(Value{{"commands", std::move(commands)}});
}

}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(quit, "quit", "ends the run with status 0", quit);
ZOL_REGISTER_CONTROL_COMMAND(describe, "describe", "the window's view and view-controller trees", describe);
ZOL_REGISTER_CONTROL_COMMAND(appState, "appState",
                             "{\"state\": \"active\"|\"inactive\"|\"background\"} moves the application; "
                             "without state, answers the current one",
                             appState);
ZOL_REGISTER_CONTROL_COMMAND(memoryWarning, "memoryWarning", "posts the memory-warning notification", memoryWarning);
ZOL_REGISTER_CONTROL_COMMAND(help, "help", "lists every command with a one-line summary", help);

}  // namespace zol
