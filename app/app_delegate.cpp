#include "app/app_delegate.h"

namespace zol {

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& application, const std::optional<Value>& launchOptions) {
  auto hostDelegate = parts_.makeHostDelegate(application.environment());
  auto factory = parts_.makeRuntimeFactory(hostDelegate);
  // The factory asks the delegate nothing before the start call, so the provider may
  // arrive after it.
  hostDelegate->setCapabilityProvider(parts_.makeCapabilityProvider());
  scriptHostDelegate_ = hostDelegate;
  scriptRuntimeFactory_ = factory;
  window_ = parts_.makeWindow(application.mainScreen().bounds());

  // Launch options already arrive keyed by their keys' texts: pass the same entries on,
  // and none (not an empty dictionary) when there were none.
  std::optional<Value> options;
  if (launchOptions) options = *launchOptions;

  scriptRuntimeFactory_->startScriptApplication(kScriptModuleName, window(), options);
  return true;
}

}  // namespace zol
