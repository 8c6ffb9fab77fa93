// Stack reconciliation with nothing to do, pushes and pops without animation, the
// number of events an animated push sends, and frame-by-frame interactive pops.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/script/module_context.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_window.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"
#include "screens/stack_gestures.h"
#include "screens/swipe_back_gesture.h"

namespace zol {
namespace {

class QuietModuleContext : public ModuleContext {
 public:
  explicit QuietModuleContext(Environment& environment) : environment_(environment) {}
  Environment& environment() override { return environment_; }
  void emitDeviceEvent(std::string, Value) override {}
  void installHostObject(std::string, std::vector<std::pair<std::string, HostFunction>>) override {}

 private:
  Environment& environment_;
};

class CountingContext : public ComponentContext {
 public:
  explicit CountingContext(Environment& environment) : environment_(environment), module_(environment) {}
  Environment& environment() override { return environment_; }
  ModuleContext& moduleContext() override { return module_; }
  void dispatchEvent(int, std::string, Value) override { ++events; }
  ComponentView* componentForTag(int) override { return nullptr; }
  std::size_t events = 0;

 private:
  Environment& environment_;
  QuietModuleContext module_;
};

// A window with a stack of `count` declared screens, all shown.
struct StackRig {
  explicit StackRig(int count, const char* animation = "default")
      : runLoop(env.dispatch().mainQueue()), context(env.environment()) {
    window = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    stack = std::make_unique<PageStackView>(context, 1);
    stack->updateLayout(root->view().bounds());
    root->view().addSubview(stack->viewPointer());
    for (int i = 0; i < count; ++i) addScreen(animation);
    settle();
  }
  ~StackRig() {
    screens.clear();
    stack.reset();
    window->setRootViewController(nullptr);
    env.dispatch().drain();
  }
  PageView& addScreen(const char* animation) {
    int tag = 2 + static_cast<int>(screens.size());
    auto screen = std::make_unique<PageView>(context, tag);
    screen->updateProps(Value{{"activityState", 2}, {"stackAnimation", animation}});
    stack->mountChild(*screen, screens.size());
    screens.push_back(std::move(screen));
    return *screens.back();
  }
  void settle() {
    env.dispatch().drain();
    for (int i = 0; i < 60; ++i) env.dispatch().advance(CADisplayLink::kFrameInterval);
  }

  TestEnvironment env;
  UIRunLoop::Installation runLoop;
  CountingContext context;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::unique_ptr<PageStackView> stack;
  std::vector<std::unique_ptr<PageView>> screens;
};

void BM_NoChangeReconciliation(benchmark::State& state) {
  StackRig rig(static_cast<int>(state.range(0)));
  if (rig.stack->navigationController().viewControllers().size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("the stack did not show every screen");
    return;
  }
  for (auto _ : state) rig.stack->reconcile();
  state.counters["screens"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NoChangeReconciliation)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PushAndPopWithoutAnimation(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  StackRig rig(1, "none");
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      rig.addScreen("none");
      rig.env.dispatch().drain();
    }
    while (rig.screens.size() > 1) {
      rig.stack->unmountChild(*rig.screens.back(), rig.screens.size() - 1);
      rig.env.dispatch().drain();
      rig.screens.pop_back();
      rig.env.dispatch().drain();
    }
  }
  if (rig.stack->navigationController().viewControllers().size() != 1) state.SkipWithError("the stack did not pop");
  state.counters["screens"] = count;
}
BENCHMARK(BM_PushAndPopWithoutAnimation)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_EventsPerAnimatedPush(benchmark::State& state) {
  std::size_t events = 0;
  std::size_t pushes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StackRig rig(1);
    rig.context.events = 0;
    state.ResumeTiming();
    rig.addScreen("default");
    rig.settle();
    events += rig.context.events;
    ++pushes;
  }
  state.counters["eventsPerPush"] = pushes ? static_cast<double>(events) / static_cast<double>(pushes) : 0;
}
BENCHMARK(BM_EventsPerAnimatedPush)->Unit(benchmark::kMillisecond)->Iterations(20);

// A swipe back dragged over 20 frames and released at 70 % of the width, then played
// to its end: events sent and time per display frame (platform clock stepped by hand).
void BM_SwipeBackFrameByFrame(benchmark::State& state) {
  std::size_t events = 0;
  std::size_t frames = 0;
  std::size_t swipes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StackRig rig(1);
    rig.window->makeKeyAndVisible();
    rig.addScreen("simple_push").updateProps(Value{{"customAnimationOnSwipe", true}});
    rig.settle();
    rig.context.events = 0;
    state.ResumeTiming();
    std::optional<Expected<Value>> answer;
    performSwipeBack(rig.window, rig.env.dispatch(), SwipeBackRequest{true, 0.7, 0, 20, false},
                     [&](Expected<Value> result) { answer = std::move(result); });
    rig.env.dispatch().drain();
    while (!answer || rig.stack->navigationController().isTransitioning()) {
      rig.env.dispatch().advance(CADisplayLink::kFrameInterval);
      ++frames;
    }
    events += rig.context.events;
    ++swipes;
    if (!answer->has_value() || rig.stack->navigationController().viewControllers().size() != 1) {
      state.SkipWithError("the swipe did not pop");
      return;
    }
  }
  state.counters["eventsPerSwipe"] = swipes ? static_cast<double>(events) / static_cast<double>(swipes) : 0;
  state.counters["framesPerSwipe"] = swipes ? static_cast<double>(frames) / static_cast<double>(swipes) : 0;
  state.counters["timePerFrame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwipeBackFrameByFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// A pop the script drives: begin, 30 progress steps one frame apart, finish.
void BM_ScriptDrivenPopFrameByFrame(benchmark::State& state) {
  std::size_t events = 0;
  std::size_t frames = 0;
  std::size_t pops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StackRig rig(2, "fade");
    rig.context.events = 0;
    state.ResumeTiming();
    StackGestures& gestures = rig.stack->gestures();
    gestures.beginScriptDrivenPop();
    rig.env.dispatch().drain();
    for (int step = 1; step <= 30; ++step) {
      gestures.updateScriptDrivenPop(step / 30.0);
      rig.env.dispatch().advance(CADisplayLink::kFrameInterval);
      ++frames;
    }
    gestures.finishScriptDrivenPop(false);
    rig.env.dispatch().drain();
    while (rig.stack->navigationController().isTransitioning()) {
      rig.env.dispatch().advance(CADisplayLink::kFrameInterval);
      ++frames;
    }
    events += rig.context.events;
    ++pops;
    if (rig.stack->navigationController().viewControllers().size() != 1) {
      state.SkipWithError("the scripted pop did not pop");
      return;
    }
  }
  state.counters["eventsPerPop"] = pops ? static_cast<double>(events) / static_cast<double>(pops) : 0;
  state.counters["timePerFrame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptDrivenPopFrameByFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
