#pragma once
// One simulated device per test binary for tests on real WebKit pages: a test
// environment on the real GLib main loop, one local HTTP server on 127.0.0.1, one
// window with a root controller, and a component context that records events and
// answers navigations the way each test asks.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_control.h"
#include "platform/dispatch.h"
#include "platform/script/component_view.h"
#include "platform/script/module_context.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"
#include "web/web_content_view.h"

namespace zol::web::testing {

struct RecordedEvent {
  int tag;
  std::string handler;  // "onLoadingStart"
  Value payload;
};

// Serves pages the tests register, plus handlers they install.
class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  std::string url(const std::string& path) const;
  int port() const { return port_; }
  httplib::Server& server() { return server_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class RecordingContext final : public ComponentContext, public ModuleContext {
 public:
  // Answers shouldStartLoadWithRequest: a value answers at once (from the module's
  // work queue), none leaves it pending.
  using NavigationPolicy = std::function<std::optional<bool>(const Value& payload)>;

  explicit RecordingContext(Environment& environment);

  Environment& environment() override { return environment_; }
  ModuleContext& moduleContext() override { return *this; }
  void dispatchEvent(int tag, std::string handlerName, Value payload) override;
  ComponentView* componentForTag(int tag) override;
  void emitDeviceEvent(std::string, Value) override {}
  void installHostObject(std::string, std::vector<std::pair<std::string, HostFunction>>) override {}

  void registerComponent(ComponentView* component) { components_[component->tag()] = component; }
  void unregisterComponent(int tag) { components_.erase(tag); }

  NavigationPolicy navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
  std::vector<RecordedEvent> events;
  // Events of `tag` named `handler`, in order.
  std::vector<Value> eventsOf(int tag, const std::string& handler) const;
  std::vector<std::string> handlersOf(int tag) const;

 private:
  Environment& environment_;
  std::shared_ptr<TaskRunner> moduleQueue_;
  std::map<int, ComponentView*> components_;
};

class WebTestWorld {
 public:
  static WebTestWorld& shared();

  Environment& environment() { return *environment_; }
  RecordingContext& context() { return *context_; }
  LocalServer& server() { return *server_; }
  // A second server on another port of 127.0.0.1: another origin.
  LocalServer& otherServer();
  UIWindow& window() { return *window_; }
  UIApplication& application() { return *application_; }

  // Runs the GLib main loop until `done` holds; false when `limit` passed first.
  bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20));

  // A web content view with `props`, placed in the window (which creates its page).
  std::unique_ptr<WebContentView> makeView(const Value& props, bool placeInWindow = true);
  void removeView(std::unique_ptr<WebContentView>& view);

  // Runs a device-control command and waits for its answer.
  Expected<Value> control(const Value& command);

 private:
  WebTestWorld();
  std::unique_ptr<TestEnvironment> test_;
  std::unique_ptr<Dispatch> dispatch_;
  std::optional<Environment> environment_;
  std::unique_ptr<RecordingContext> context_;
  std::unique_ptr<LocalServer> server_;
  std::unique_ptr<LocalServer> otherServer_;
  std::shared_ptr<UIWindow> window_;
  std::unique_ptr<UIApplication> application_;
  int nextTag_ = 10;
};

}  // namespace zol::web::testing
