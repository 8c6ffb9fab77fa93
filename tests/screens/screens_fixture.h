#pragma once
// A window with a root view controller, a fake view layer that records every event a
// component sends, and helpers that step the platform clock frame by frame.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/script/module_context.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_window.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"

namespace zol::testing {

class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest();
  ~ScreensTest() override;

  Environment& environment() { return env_.environment(); }
  ManualDispatch& dispatch() { return env_.dispatch(); }

  // A stack (tag 1) mounted in the root view, without children yet.
  PageStackView& makeStack(int tag = 1);
  // A screen with `props` (activityState 2 unless given), not mounted.
  PageView& makeScreen(int tag, Value props = Value::object());
  ModalPageView& makeModalScreen(int tag, Value props);
  // Any component, registered under `tag`, with `props` applied; not mounted.
  template <typename Component>
  Component& makeComponent(int tag, Value props = Value::object()) {
    auto component = std::make_unique<Component>(*context_, tag);
    component->updateProps(props);
    auto* raw = component.get();
    context_->components[tag] = raw;
    components_.push_back(std::move(component));
    return *raw;
  }
  // The view layer's transaction: mounts in order, then runs the deferred work.
  void mount(ComponentView& parent, ComponentView& child, std::size_t index);
  void unmount(ComponentView& parent, ComponentView& child);

  // Runs queued main-queue work without moving the clock.
  void drain() { dispatch().drain(); }
  // Steps the clock one display frame at a time for `seconds`.
  void stepFrames(double seconds);
  // Frames until no transition or animation is left (at most 5 s).
  void settle() { stepFrames(2.0); }

  // Events as "tag:name" with payload details for the discrete events; progress
  // samples strictly between 0 and 1 are left out (see progressSamples).
  std::vector<std::string> eventLog() const;
  // The progress samples strictly between 0 and 1 that `tag` sent.
  std::vector<double> progressSamples(int tag) const;
  void clearEvents() { context_->events.clear(); }
  const std::vector<RecordedEvent>& events() const { return context_->events; }

  TestEnvironment env_;
  UIRunLoop::Installation runLoop_;
  std::unique_ptr<RecordingComponentContext> context_;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> root_;
  std::vector<std::unique_ptr<ComponentView>> components_;
};

// Props helpers.
inline Value screenProps(std::initializer_list<std::pair<const std::string, Value>> extra = {}) {
  Value props = Value::object();
  props["activityState"] = 2;
  for (const auto& [key, value] : extra) props[key] = value;
  return props;
}

}  // namespace zol::testing
