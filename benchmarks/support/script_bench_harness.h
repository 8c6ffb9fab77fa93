#pragma once
// A script bundle on the real JavaScriptCore runtime over GLib dispatch, as a user's
// application runs it. The bundle gets `BenchHost.now()` (microseconds on the steady
// clock) and reports with `BenchHost.finished(...)`, whose arguments run() returns.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/script_runtime.h"
#include "platform/testing/test_environment.h"

namespace zol {

class ScriptBenchHarness {
 public:
  // `modules` are the native modules the bundle may call, besides the runtime's own.
  ScriptBenchHarness(std::string_view bundleSource, ModuleProviderTable modules);
  ~ScriptBenchHarness();
  ScriptBenchHarness(const ScriptBenchHarness&) = delete;
  ScriptBenchHarness& operator=(const ScriptBenchHarness&) = delete;

  // Evaluates `call` on the JS thread and waits for BenchHost.finished.
  ValueList run(const std::string& call);

  const TestEnvironment& test() const { return test_; }

 private:
  TestEnvironment test_;
  std::unique_ptr<Dispatch> dispatch_;
  Environment environment_;
  std::shared_ptr<ScriptRuntimeFactory> factory_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  ValueList result_;
};

}  // namespace zol
