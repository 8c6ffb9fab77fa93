#pragma once
// Evaluating script in a started runtime on manual dispatch, for tests in every tree
// that drive a script application. Test thread only.

#include <optional>
#include <string>
#include <utility>

#include "platform/expected.h"
#include "platform/script_runtime.h"
#include "platform/testing/manual_dispatch.h"

namespace zol {

// Runs `source` as one JS task and drains `dispatch`: its value, the error it threw,
// or an error when it never answered.
inline Expected<Value> evaluateAndDrain(ScriptRuntime& runtime, ManualDispatch& dispatch, std::string source) {
  std::optional<Expected<Value>> result;
  runtime.evaluate(std::move(source), [&](Expected<Value> value) { result = std::move(value); });
  dispatch.drain();
  if (!result) return unexpected(Error::make("test", 1, "the evaluation never completed"));
  return std::move(*result);
}

}  // namespace zol
