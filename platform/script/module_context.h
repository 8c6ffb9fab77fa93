#pragma once
// What the script runtime offers a native module or view component: the device and
// application environment, the event channel and host-object installation.
// Valid from attach() until invalidate(). Thread-safe.

#include <functional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/value.h"

namespace zol {

// A synchronous function installed in the script global object. Runs on the JS thread.
using HostFunction = std::function<Value(const ValueList& arguments)>;

class ModuleContext {
 public:
  virtual ~ModuleContext() = default;

  virtual Environment& environment() = 0;
  // Sends `name` with `body` to DeviceEventEmitter listeners (event channel).
  virtual void emitDeviceEvent(std::string name, Value body) = 0;
  // Installs globalThis.<objectName>.<functionName> for each entry (host object).
  virtual void installHostObject(std::string objectName,
                                 std::vector<std::pair<std::string, HostFunction>> functions) = 0;
};

}  // namespace zol
