/*
 * Builds the simulated device that tests on real pages share, and drives it from the test's
 * thread. Views report events to the recording context, which stores them and answers navigation
 * questions through the module's queue. Nothing moves while a test merely waits: runUntil has to
 * turn the GLib main loop for pages, events and command answers to progress.
 */
#include "tests/web/web_test_world.h"

#include <glib.h>

#include "platform/testing/control_harness.h"
#include "platform/uikit/ui_view_controller.h"
#include "web/web_content_module.h"

namespace zol::web::testing {

LocalServer::LocalServer() {
  // Binding comes before the thread starts, so the port the system picked is known to url() at
  // once. Listening blocks, hence the thread, and the constructor returns only when the server is
  // running.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();
}

LocalServer::~LocalServer() {
  // Stopping makes the listening call return; without it the join would wait forever.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string LocalServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

RecordingContext::RecordingContext(Environment& environment)
    : environment_(environment), moduleQueue_(environment.dispatch.createSerialQueue("WebContentModule")) {}

// Every event is recorded first, including a navigation question the policy leaves unanswered, so
// a test can find its lockIdentifier there and answer later.
void RecordingContext::dispatchEvent(int tag, std::string handlerName, Value payload) {
  events.push_back({tag, handlerName, payload});
  if (handlerName != "onShouldStartLoadWithRequest") return;
  auto answer = navigationPolicy(payload);
  if (!answer) return;
  double lock = payload["lockIdentifier"].get<double>();
  bool allow = *answer;
  // As the script runtime would: on the module's work queue.
  moduleQueue_->post([allow, lock] { WebContentModule::answerNavigation(allow, lock); });
}

ComponentView* RecordingContext::componentForTag(int tag) {
  auto found = components_.find(tag);
  return found == components_.end() ? nullptr : found->second;
}

std::vector<Value> RecordingContext::eventsOf(int tag, const std::string& handler) const {
  std::vector<Value> result;
  for (const auto& event : events)
    if (event.tag == tag && event.handler == handler) result.push_back(event.payload);
  return result;
}

std::vector<std::string> RecordingContext::handlersOf(int tag) const {
  std::vector<std::string> result;
  for (const auto& event : events)
    if (event.tag == tag) result.push_back(event.handler);
  return result;
}

WebTestWorld& WebTestWorld::shared() {
  static WebTestWorld* world = new WebTestWorld();  // lives until the process ends
  return *world;
}

// The order matters: the environment refers to the dispatch and test environment made before it,
// and the context, server and application build on that. The window becomes key only once the
// application exists.
WebTestWorld::WebTestWorld() {
  test_ = std::make_unique<TestEnvironment>();
  dispatch_ = Dispatch::createGLib();
  environment_.emplace(Environment{*dispatch_, test_->device(), test_->mainBundle(), test_->container(),
                                   test_->notificationCenter(), test_->standardUserDefaults(),
                                   test_->deviceDataDirectory()});
  context_ = std::make_unique<RecordingContext>(*environment_);
  server_ = std::make_unique<LocalServer>();
  window_ = std::make_shared<UIWindow>(Rect{{0, 0}, {393, 852}});
  window_->setRootViewController(std::make_shared<UIViewController>());
  application_ = std::make_unique<UIApplication>(*environment_, std::make_shared<SingleWindowAppDelegate>(window_));
  window_->makeKeyAndVisible();
}

LocalServer& WebTestWorld::otherServer() {
  if (!otherServer_) otherServer_ = std::make_unique<LocalServer>();
  return *otherServer_;
}

// The timeout also wakes the blocking loop iteration, so the wait ends even when no other event
// arrives. The condition is checked once more at the end, so one that became true just as time ran
// out still counts.
bool WebTestWorld::runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  bool timedOut = false;
  guint timeout = g_timeout_add_seconds(
      static_cast<guint>(limit.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        // A fired timeout removes its own source, which is why the explicit removal below is
        // limited to the case where it has not fired.
        return G_SOURCE_REMOVE;
      },
      &timedOut);
  while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timeout);
  return done();
}

std::unique_ptr<WebContentView> WebTestWorld::makeView(const Value& props, bool placeInWindow) {
  auto view = std::make_unique<WebContentView>(*context_, nextTag_++);
  // Registered before the props and the window placement, so the tag can already be looked up if
  // either step leads to events.
  context_->registerComponent(view.get());
  view->updateProps(props);
  if (placeInWindow) window_->rootViewController()->view().addSubview(view->viewPointer());
  return view;
}

// The context holds a plain pointer to the view, so the tag is unregistered before the view is
// destroyed. An empty pointer is accepted, which lets a test remove its view early.
void WebTestWorld::removeView(std::unique_ptr<WebContentView>& view) {
  if (!view) return;
  view->view().removeFromSuperview();
  view->invalidate();
  context_->unregisterComponent(view->tag());
  view.reset();
}

Expected<Value> WebTestWorld::control(const Value& command) {
  const ControlCommand* handler = ControlCommandRegistry::shared().find(command["cmd"].get<std::string>());
  if (!handler) return controlError("no such command");
  ControlContext controlContext{*environment_, *application_, nullptr, [](int) {}};
  // Shared with the callback, so an answer that arrives after the wait gave up still has somewhere
  // to be written.
  auto answer = std::make_shared<std::optional<Expected<Value>>>();
  handler->handler(command, controlContext, [answer](Expected<Value> result) { answer->emplace(std::move(result)); });
  if (!runUntil([&] { return answer->has_value(); })) return controlError("no answer in time");
  return std::move(**answer);
}

}  // namespace zol::web::testing
