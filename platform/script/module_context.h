#pragma once
// What the script runtime offers a native module or view component: the device and
// application environment, the event channel and host-object installation.
// Valid from attach() until invalidate(). Thread-safe.

#include <functional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

class ComponentView;

// A synchronous function installed in the script global object. Runs on the JS thread.
// An error result is thrown into the script as an Error with the error's message.
using HostFunction = std::function<Expected<Value>(const ValueList& arguments)>;

class ModuleContext {
 public:
  virtual ~ModuleContext() = default;

  virtual Environment& environment() = 0;
  // Sends `name` with `body` to DeviceEventEmitter listeners (event channel).
  virtual void emitDeviceEvent(std::string name, Value body) = 0;
  // Installs globalThis.<objectName>.<functionName> for each entry (host object).
  virtual void installHostObject(std::string objectName,
                                 std::vector<std::pair<std::string, HostFunction>> functions) = 0;
  // The view layer's registry of views by tag (null for an unknown tag, or without a
  // view layer). Main thread only.
  virtual ComponentView* componentForTag(int /*tag*/) { return nullptr; }
};

}  // namespace zol
