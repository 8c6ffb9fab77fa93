/*
 * Reads the key window's insets and frame through a replaceable lookup and offers them as a
 * constant. constants() runs the computation directly when it is already on the main thread or has
 * no main queue to use, and otherwise hands it to that queue and waits.
 */
#include "screens/inset_metrics_module.h"

#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"
#include "screens/inset_rules.h"

namespace zol {

ZOL_REGISTER_MODULE_CLASS(InsetMetricsModule);

InsetMetricsModule::InsetMetricsModule()
    : keyWindow_([]() -> std::shared_ptr<UIWindow> {
        UIApplication* application = UIApplication::shared();
        if (!application) return nullptr;
        auto window = application->delegate().window();
        return window && window->isKeyWindow() ? window : nullptr;
      }) {}

const OperationTable& InsetMetricsModule::operations() const {
  // Static because the function returns a reference, which must outlive the call.
  static const OperationTable none;
  return none;
}

Value InsetMetricsModule::constants() {
  auto compute = [this] {
    auto window = keyWindow_ ? keyWindow_() : nullptr;
    if (!window) return Value{{"initialWindowMetrics", nullptr}};
    return Value{{"initialWindowMetrics",
                  {{"insets", insetsValue(window->safeAreaInsets())}, {"frame", frameValue(window->frame())}}}};
  };
  auto main = context() ? context()->environment().dispatch.mainQueue() : nullptr;
  // Waiting on the main queue from its own thread would block forever, hence the direct call.
  if (!main || main->runsTasksOnCurrentThread()) return compute();
  Value result;
  main->runSync([&] { result = compute(); });
  return result;
}

}  // namespace zol
