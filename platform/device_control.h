#pragma once
// Device control: what a person does to the phone (tap, answer a prompt, rotate...)
// as JSON commands {"cmd": name, ...}. Subsystems register their commands at load
// time; zolhost reads them from stdin (--control) or DeviceControl.send (--test).
// Handlers run on the main thread and reply exactly once.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/expected.h"
#include "platform/value.h"

#ifndef ZOL_CONCAT
#define ZOL_CONCAT_INNER(a, b) a##b
#define ZOL_CONCAT(a, b) ZOL_CONCAT_INNER(a, b)
#endif

namespace zol {

class UIApplication;
class ScriptRuntime;

// Who sent a command: the person at the device (standard input, the control socket)
// or the script application under test (DeviceControl.send).
enum class ControlSource { Person, Script };

struct ControlContext {
  Environment& environment;
  UIApplication& application;
  ScriptRuntime* runtime;  // null before the script application started
  // Ends the run with `status` (quit).
  std::function<void(int status)> exit;
  // The sender of the command being handled; read it before replying later.
  ControlSource source = ControlSource::Person;
};

// A result object, or an error whose message becomes the answer's "error".
using ControlReply = std::function<void(Expected<Value>)>;
using ControlHandler = std::function<void(const Value& command, ControlContext& context, ControlReply reply)>;

struct ControlCommand {
  std::string name;
  std::string summary;  // one line for --help and the docs
  ControlHandler handler;
};

class ControlCommandRegistry {
 public:
  static ControlCommandRegistry& shared();
  bool add(ControlCommand command);
  const ControlCommand* find(std::string_view name) const;
  const std::vector<ControlCommand>& commands() const { return commands_; }

 private:
  std::vector<ControlCommand> commands_;
};

// An error answer for a control command, e.g. controlError("no view with tag 7"). The
// answer puts the command's name in front ("tap: no view with tag 7") unless the
// message already starts with it.
inline Unexpected<Error> controlError(std::string message) {
  return unexpected(Error::make("control", 1, std::move(message)));
}

}  // namespace zol

#define ZOL_REGISTER_CONTROL_COMMAND(identifier, name, summary, handler)               \
  [[maybe_unused]] static const bool ZOL_CONCAT(zolControlRegistered_, identifier) = \
      ::zol::ControlCommandRegistry::shared().add({name, summary, handler})
