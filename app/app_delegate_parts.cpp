#include "app/app_delegate.h"
#include "app/capability_provider.h"

// Kept apart from AppDelegate so code that substitutes every part (tests) does not
// need the script runtime's implementation.

namespace zol {

AppDelegateParts AppDelegateParts::standard(Environment& environment, ScriptRuntimeOptions options) {
  AppDelegateParts parts;
  parts.makeHostDelegate = [](const Environment& env) { return std::make_shared<ScriptHostDelegate>(env.mainBundle); };
  parts.makeRuntimeFactory = [&environment, options = std::move(options)](
                                 std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate) {
    return ScriptRuntimeFactory::create(std::move(delegate), environment, options);
  };
  parts.makeCapabilityProvider = [] { return std::make_shared<CapabilityProvider>(); };
  parts.makeWindow = [](Rect frame) { return std::make_shared<UIWindow>(frame); };
  return parts;
}

}  // namespace zol
