/*
 * Lets script code drive the pop of a page stack through four functions on a host object. Each
 * function checks its argument count, converts the arguments, then runs the matching method
 * synchronously on the main queue and hands its answer back. The methods find the stack by tag and
 * leave the movement to its gestures object. A pop goes through begin, any number of progress
 * calls and finish; an atomic flag set by begin and cleared by finish makes progress and finish
 * calls outside that span do nothing.
 */
#include "screens/page_navigation_module.h"

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/script/component_view.h"
#include "platform/script/module_context.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_stack_view.h"
#include "screens/stack_gestures.h"

namespace zol {

ZOL_REGISTER_MODULE_CLASS(PageNavigationModule);

namespace {
constexpr const char* kCategory = "PageNavigationModule";

Value noTransition() {
  // The refusal has the same fields as a real answer, so the caller can read canStartTransition
  // without checking the shape first.
  return Value{{"topScreenTag", -1}, {"belowTopScreenTag", -1}, {"canStartTransition", false}};
}

Expected<Value> tooFewArguments(std::string_view operation, int required) {
  return unexpected(Error::make("PageTransitionHost", 1,
                                std::string(operation) + " requires " + (required == 1 ? "one argument" : "two arguments")));
}

// Anything but a number becomes -1, the same value noTransition uses for a missing screen;
// fractions are cut, so 12.7 becomes 12.
int tagOf(const Value& value) { return value.is_number() ? static_cast<int>(value.get<double>()) : -1; }
double numberOf(const Value& value) { return value.is_number() ? value.get<double>() : 0; }
bool booleanOf(const Value& value) { return value.is_boolean() ? value.get<bool>() : false; }
}  // namespace

const OperationTable& PageNavigationModule::operations() const {
  static const OperationTable none;
  return none;
}

void PageNavigationModule::attach(ModuleContext& context) {
  // The base class goes first, because installHostObject does nothing while context() is null.
  NativeModule::attach(context);
  installHostObject();
}

Value PageNavigationModule::constants() {
  // A second chance to install if attach came too early; after a successful install this changes
  // nothing.
  installHostObject();
  return Value::object();
}

void PageNavigationModule::installHostObject() {
  // Without a context the installed_ flag stays false, so a later call can still install.
  if (installed_ || !context()) return;
  installed_ = true;
  auto main = context()->environment().dispatch.mainQueue();
  // The runtime outlives the host object it installs; the module lives as long as the runtime.
  auto onMain = [main](auto work) {
    // The result and the captured arguments live on the caller's stack; capturing them by
    // reference works because runSync returns after the work has run.
    Expected<Value> result = Value();
    main->runSync([&] { result = work(); });
    return result;
  };
  context()->installHostObject(
      "PageTransitionHost",
      {{"beginManualPop",
        [this, onMain](const ValueList& arguments) -> Expected<Value> {
          // Counted before the switch to the main queue, so a bad call does not wait for it.
          if (arguments.empty()) return tooFewArguments("beginManualPop", 1);
          int tag = tagOf(arguments[0]);
          return onMain([&]() -> Expected<Value> { return beginManualPop(tag); });
        }},
       {"setManualPopProgress",
        [this, onMain](const ValueList& arguments) -> Expected<Value> {
          if (arguments.size() < 2) return tooFewArguments("setManualPopProgress", 2);
          int tag = tagOf(arguments[0]);
          double progress = numberOf(arguments[1]);
          return onMain([&]() -> Expected<Value> {
            setManualPopProgress(tag, progress);
            return Value();
          });
        }},
       {"finishManualPop",
        [this, onMain](const ValueList& arguments) -> Expected<Value> {
          if (arguments.size() < 2) return tooFewArguments("finishManualPop", 2);
          int tag = tagOf(arguments[0]);
          bool canceled = booleanOf(arguments[1]);
          return onMain([&]() -> Expected<Value> {
            finishManualPop(tag, canceled);
            return Value();
          });
        }},
       {"blockSwipeBack", [this, onMain](const ValueList& arguments) -> Expected<Value> {
          if (arguments.empty()) return tooFewArguments("blockSwipeBack", 1);
          int tag = tagOf(arguments[0]);
          return onMain([&]() -> Expected<Value> {
            blockSwipeBack(tag);
            return Value();
          });
        }}});
}

PageStackView* PageNavigationModule::stackForTag(int tag, std::string_view operation) const {
  ComponentView* component = context() ? context()->componentForTag(tag) : nullptr;
  // The cast gives null both for an unknown tag and for a component of another type, and the log
  // line below tells the two apart.
  auto* stack = dynamic_cast<PageStackView*>(component);
  if (!stack) {
    std::string actual = component ? component->view().className() : "no view";
    log::error(kCategory, std::string(operation) + ": view " + std::to_string(tag) +
                              " should be of type PageStackView but is " + actual);
  }
  return stack;
}

Value PageNavigationModule::beginManualPop(int stackTag) {
  PageStackView* stack = stackForTag(stackTag, "beginManualPop");
  // The stack is looked up first, so a wrong tag is logged even while another pop is running.
  if (!stack || isTransitionInProgress()) return noTransition();
  const auto& controllers = stack->navigationController().viewControllers();
  // A pop needs a screen to reveal under the top one.
  if (controllers.size() < 2) return noTransition();
  UIViewController& top = *controllers.back();
  UIViewController& below = *controllers[controllers.size() - 2];
  // A transform left on the lower screen would show it displaced when it is revealed.
  below.view().setTransform(Transform::identity());
  transitionInProgress_.store(true, std::memory_order_release);
  // The tags are read before the pop begins, while the order is still the old one: for screens A,
  // B, C the answer names C as top and B as below.
  Value answer{{"topScreenTag", top.view().tag()},
               {"belowTopScreenTag", below.view().tag()},
               {"canStartTransition", top.view().tag() >= 0}};
  stack->gestures().beginScriptDrivenPop();
  return answer;
}

void PageNavigationModule::setManualPopProgress(int stackTag, double progress) {
  // Checked before the lookup, so late progress calls are dropped without a log entry.
  if (!isTransitionInProgress()) return;
  if (PageStackView* stack = stackForTag(stackTag, "setManualPopProgress")) stack->gestures().updateScriptDrivenPop(progress);
}

void PageNavigationModule::finishManualPop(int stackTag, bool canceled) {
  if (!isTransitionInProgress()) return;
  PageStackView* stack = stackForTag(stackTag, "finishManualPop");
  if (!stack) return;
  stack->gestures().finishScriptDrivenPop(canceled);
  // Cleared after the gestures have been told to finish, so the flag covers the whole pop.
  transitionInProgress_.store(false, std::memory_order_release);
}

void PageNavigationModule::blockSwipeBack(int stackTag) {
  // Does not depend on the flag, so it works with or without a pop in progress.
  if (PageStackView* stack = stackForTag(stackTag, "blockSwipeBack")) stack->gestures().blockSwipeBack();
}

}  // namespace zol
