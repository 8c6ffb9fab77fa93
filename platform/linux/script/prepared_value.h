#pragma once
// A value on its way into the script, prepared on the thread that has it (a module's
// queue, say) so that the JS thread makes it with one engine call: the value's JSON
// text, parsed by the engine. Converting it element by element took several engine
// calls per element there, each taking the VM's lock anew, and was most of the cost
// of delivering an answer. What JSON cannot carry (NaN, infinities, very deep values)
// keeps its Value and is converted by walk on the JS thread, as before.
//
// Made on any thread; toJs() on the JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "platform/value.h"

namespace zol::jsc {

class PreparedValue {
 public:
  explicit PreparedValue(Value value);
  // The list as one array (an answer's arguments).
  explicit PreparedValue(ValueList values);

  JSValueRef toJs(JSContextRef context) const;

 private:
  std::u16string text_;  // JSON text; empty when `value_` holds what crosses
  Value value_;
};

}  // namespace zol::jsc
