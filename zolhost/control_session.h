#pragma once
// Answers device-control commands from the shared command registry. Main thread
// only; every answer is delivered exactly once (possibly later, from the handler's
// reply), as {"ok": true, ...result} or {"ok": false, "error": text}. A command's
// "id", when given, is echoed in its answer.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/device_control.h"
#include "platform/value.h"

namespace zol {

class ControlSession {
 public:
  using Answer = std::function<void(Value answer)>;

  struct Hooks {
    // The runtime of the started application, or null.
    std::function<ScriptRuntime*()> runtime;
    // Ends the run with a status.
    std::function<void(int status)> exit;
  };

  ControlSession(Environment& environment, UIApplication& application, Hooks hooks,
                 const ControlCommandRegistry& registry = ControlCommandRegistry::shared());
  ControlSession(const ControlSession&) = delete;
  ControlSession& operator=(const ControlSession&) = delete;

  // One line of input: malformed JSON, a non-object or a missing "cmd" gives an error answer.
  void handleLine(std::string_view line, Answer answer);
  void handleCommand(const Value& command, Answer answer, ControlSource source = ControlSource::Person);

  // "control: {...}" without the line end; invalid UTF-8 is replaced, never thrown.
  static std::string formatAnswerLine(const Value& answer);

 private:
  Hooks hooks_;
  const ControlCommandRegistry& registry_;
  ControlContext context_;
};

}  // namespace zol
