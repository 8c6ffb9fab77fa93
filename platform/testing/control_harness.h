/*
 * Lets a test send a control command and get its reply as a plain return value. ControlHarness
 * builds an application around a window or a delegate, looks each command up in the shared
 * registry, runs its handler and then drains queued work so that a delayed reply arrives.
 */
#pragma once
// A single-window application and the device-control context around it, for tests
// that send device-control commands through the registry as zolhost does.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/device_control.h"
#include "platform/uikit/ui_application.h"

namespace zol {

class SingleWindowAppDelegate final : public UIApplicationDelegate {
 public:
  explicit SingleWindowAppDelegate(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}
  bool didFinishLaunchingWithOptions(UIApplication&, const std::optional<Value>&) override { return true; }
  std::shared_ptr<UIWindow> window() const override { return window_; }

 private:
  std::shared_ptr<UIWindow> window_;
};

class ControlHarness {
 public:
  // `drain` runs the queued work so that an asynchronous reply arrives.
  ControlHarness(Environment& environment, std::shared_ptr<UIWindow> window, std::function<void()> drain)
      : ControlHarness(environment, std::make_shared<SingleWindowAppDelegate>(std::move(window)), std::move(drain)) {}
  ControlHarness(Environment& environment, std::shared_ptr<UIApplicationDelegate> delegate, std::function<void()> drain)
      : application_(environment, std::move(delegate)),
        control_{environment, application_, nullptr, [](int) {}},
        drain_(std::move(drain)) {}

  // An unknown command and a handler that never replies both come back as errors, so the test does
  // not hang.
  Expected<Value> send(const Value& command) {
    const ControlCommand* found = ControlCommandRegistry::shared().find(command.at("cmd").get<std::string>());
    if (!found) return controlError("unknown command");
    // The handler's callback writes to this local, so the reply must arrive before drain_ returns.
    std::optional<Expected<Value>> answer;
    found->handler(command, control_, [&](Expected<Value> reply) { answer = std::move(reply); });
    drain_();
    if (!answer) return controlError("no reply");
    return *answer;
  }

  UIApplication& application() { return application_; }

 private:
  // Must stay declared before control_, which is built from it: members are initialised in order
  // of declaration.
  UIApplication application_;
  ControlContext control_;
  std::function<void()> drain_;
};

}  // namespace zol
