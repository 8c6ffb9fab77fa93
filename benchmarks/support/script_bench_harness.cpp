/*
 * Runs a script benchmark as one blocking call. The constructor writes the bundle, starts the
 * application and installs BenchHost; run() then evaluates a script and sleeps until that script
 * calls finished. The arguments cross from the JS thread to the caller through result_ and
 * finished_, both guarded by mutex_. This state fits one run at a time, since a second would reset
 * the same flag.
 */
#include "benchmarks/support/script_bench_harness.h"

#include <chrono>

#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/static_capability_provider.h"

namespace zol {

ScriptBenchHarness::ScriptBenchHarness(std::string_view bundleSource, ModuleProviderTable modules)
    : dispatch_(Dispatch::createGLib()),
      environment_(Environment{*dispatch_, test_.device(), test_.mainBundle(), test_.container(),
                               test_.notificationCenter(), test_.standardUserDefaults(), test_.deviceDataDirectory()}) {
  environment_.keychain = test_.environment().keychain;
  environment_.localAuthentication = test_.environment().localAuthentication;
  environment_.sharedWebCredentials = test_.environment().sharedWebCredentials;
  test_.writeBundleFile("main.jsbundle", std::string(bundleSource));
  auto delegate = std::make_shared<MainBundleDelegate>(test_.mainBundle());
  factory_ = ScriptRuntimeFactory::create(delegate, environment_);
  delegate->setCapabilityProvider(
      std::make_shared<StaticCapabilityProvider>(ComponentClassTable{}, std::move(modules)));
  factory_->startScriptApplication("ZOLMobile", nullptr, std::nullopt);
  factory_->runtime()->moduleContext().installHostObject(
      "BenchHost", {{"finished", [this](const ValueList& arguments) -> Value {
                       std::lock_guard lock(mutex_);
                       result_ = arguments;
                       finished_ = true;
                       done_.notify_one();
                       return nullptr;
                     }},
                    {"now", [](const ValueList&) -> Value {
                       auto since = std::chrono::steady_clock::now().time_since_epoch();
                       return std::chrono::duration<double, std::micro>(since).count();
                     }}});
}

ScriptBenchHarness::~ScriptBenchHarness() {
  // Shut down first, while mutex_, done_ and result_ still exist: the finished callback holds
  // `this` and uses them.
  factory_->runtime()->shutdown();
  factory_.reset();
}

ValueList ScriptBenchHarness::run(const std::string& call) {
  {
    std::lock_guard lock(mutex_);
    // Cleared before the script starts, so a finished call that comes before the wait below still
    // counts.
    finished_ = false;
  }
  factory_->runtime()->evaluate(call, [](Expected<Value>) {});
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wake-ups and an early finish; nothing but BenchHost.finished
  // ends the wait.
  done_.wait(lock, [&] { return finished_; });
  return result_;
}

}  // namespace zol
