/*
 * Keeps user scripts and named script message handlers on one WebKitUserContentManager. A message
 * reaches its handler through deliver(), either from the manager's own signal or from a caller
 * that already has a complete ScriptMessage. Adding or removing a name also notifies the
 * observers, so that whoever mirrors the list of names can refresh it. The tables here must stay
 * in step with the manager's registrations, so a change to one goes with a change to the other.
 */
#include "platform/linux/web/webkitgtk_user_content_controller.h"

#include <jsc/jsc.h>

namespace zol::web::gtk {

namespace {
// Signal data for one handler. The closure owns it and deletes it when released; the controller
// pointer is not owned and holds because the destructor disconnects the signals.
struct HandlerBinding {
  WebKitUserContentController* controller;
  std::string name;
};
}  // namespace

WebKitUserContentController::WebKitUserContentController() : manager_(webkit_user_content_manager_new()) {}

// The manager can outlive this object, since a web view holds its own reference, so its signals
// must stop pointing here.
WebKitUserContentController::~WebKitUserContentController() {
  for (auto& [name, registration] : handlers_) {
    g_signal_handler_disconnect(manager_.get(), registration.signalId);
    webkit_user_content_manager_unregister_script_message_handler(manager_.get(), name.c_str());
  }
}

void WebKitUserContentController::addUserScript(const UserScript& script) {
  WebKitUserScript* userScript = webkit_user_script_new(
      script.source.c_str(),
      script.frames == UserScriptFrames::MainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                       : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      script.injectionTime == UserScriptInjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                                       : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_.get(), userScript);
  // The manager took its own reference when the script was added; this drops the one from
  // creation.
  webkit_user_script_unref(userScript);
  scripts_.push_back(script);
}

void WebKitUserContentController::removeAllUserScripts() {
  // This takes the host's scripts away too, which is why they are added again below.
  webkit_user_content_manager_remove_all_scripts(manager_.get());
  scripts_.clear();
  for (const auto& script : hostScripts_) webkit_user_content_manager_add_script(manager_.get(), script.get());
}

void WebKitUserContentController::addHostScript(WebKitUserScript* script) {
  // The extra reference keeps the script usable for adding again after removeAllUserScripts().
  hostScripts_.emplace_back(webkit_user_script_ref(script), &webkit_user_script_unref);
  webkit_user_content_manager_add_script(manager_.get(), script);
}

void WebKitUserContentController::addScriptMessageHandler(const std::string& name, MessageHandler handler) {
  auto existing = handlers_.find(name);
  // A known name keeps its registration and signal and has just its function replaced. The set of
  // names is unchanged, so observers are not told.
  if (existing != handlers_.end()) {
    *existing->second.handler = std::move(handler);
    return;
  }
  // On refusal nothing has been stored yet, so hasScriptMessageHandler() stays false for the name.
  if (!webkit_user_content_manager_register_script_message_handler(manager_.get(), name.c_str())) return;
  Registration registration;
  registration.handler = std::make_shared<MessageHandler>(std::move(handler));
  std::string signal = "script-message-received::" + name;
  auto* binding = new HandlerBinding{this, name};
  registration.signalId = g_signal_connect_data(
      manager_.get(), signal.c_str(), G_CALLBACK(&WebKitUserContentController::messageReceived), binding,
      [](gpointer data, GClosure*) { delete static_cast<HandlerBinding*>(data); }, GConnectFlags(0));
  handlers_.emplace(name, std::move(registration));
  handlerNamesChanged();
}

void WebKitUserContentController::removeScriptMessageHandler(const std::string& name) {
  auto existing = handlers_.find(name);
  if (existing == handlers_.end()) return;
  g_signal_handler_disconnect(manager_.get(), existing->second.signalId);
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(), name.c_str());
  handlers_.erase(existing);
  handlerNamesChanged();
}

bool WebKitUserContentController::hasScriptMessageHandler(const std::string& name) const {
  return handlers_.count(name) != 0;
}

std::vector<std::string> WebKitUserContentController::handlerNames() const {
  std::vector<std::string> names;
  for (const auto& [name, registration] : handlers_) names.push_back(name);
  return names;
}

void WebKitUserContentController::deliver(const ScriptMessage& message) {
  auto registration = handlers_.find(message.name);
  if (registration == handlers_.end()) return;
  // The handler may remove itself; keep it alive for the call.
  auto handler = registration->second.handler;
  (*handler)(message);
}

WebKitUserContentController::ObserverId WebKitUserContentController::observeHandlerNames(std::function<void()> changed) {
  // The counter is raised before use, so the first id is 1.
  observers_.emplace(++nextObserver_, std::move(changed));
  return nextObserver_;
}

void WebKitUserContentController::stopObserving(ObserverId id) { observers_.erase(id); }

void WebKitUserContentController::handlerNamesChanged() {
  // An observer may stop observing while it runs.
  auto observers = observers_;
  // Walks the copy but checks the live table, so an observer removed by an earlier one is skipped;
  // one added meanwhile waits for the next change.
  for (auto& [id, changed] : observers) {
    if (observers_.count(id)) changed();
  }
}

void WebKitUserContentController::messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                                  gpointer data) {
  auto* binding = static_cast<HandlerBinding*>(data);
  auto* self = binding->controller;
  auto registration = self->handlers_.find(binding->name);
  if (registration == self->handlers_.end()) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  ScriptMessage message;
  message.name = binding->name;
  // Simple values travel as plain text, so 5 becomes "5" and a string gets no quotes; an object
  // such as {a: 1} becomes the JSON {"a":1}. Undefined and null leave the body as it was
  // constructed.
  if (jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value)) {
    char* text = jsc_value_to_string(value);
    message.body = text ? text : "";
    g_free(text);
  } else if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
    char* json = jsc_value_to_json(value, 0);
    message.body = json ? json : "";
    g_free(json);
  }
  // Only a post that went around the extension arrives here: its frame is unknown.
  self->deliver(message);
}

}  // namespace zol::web::gtk
