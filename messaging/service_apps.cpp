/*
 * Exposes the messaging layer to the script runtime as a table of named operations. The table is
 * built during construction, but its handlers reach the layer through layer_, so attach() has to
 * come before any operation unless a layer was passed in. attach() also connects the event channel
 * to the runtime, and invalidate() disconnects it. Operations of kind Pending settle their result
 * before the handler returns; those of kind None report nothing back, not even a name that was not
 * found.
 */
#include "messaging/service_apps.h"

#include "messaging/service_log_level.h"
#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kAppLogLevelKey = "app_log_level";

Parameter text(std::string name) { return {std::move(name), ArgumentType::String}; }
Parameter flag(std::string name) { return {std::move(name), ArgumentType::Boolean}; }
Parameter dictionary(std::string name) { return {std::move(name), ArgumentType::Object}; }

}  // namespace

// Building the table while layer_ is still null works because the handlers only capture this and
// look up the layer when called.
ServiceApps::ServiceApps() : operations_(buildOperations()) {}

ServiceApps::ServiceApps(MessagingLayer& layer) : layer_(&layer), operations_(buildOperations()) {}

void ServiceApps::attach(ModuleContext& context) {
  NativeModule::attach(context);
  // A layer given to the constructor is kept; only a module without one binds to the process's
  // layer.
  if (!layer_) layer_ = &MessagingLayer::shared(context.environment());
  // The sink holds a plain pointer and does not keep the context alive. invalidate() therefore has
  // to clear the sink before the context goes away.
  ModuleContext* runtime = &context;
  layer().events().setSink([runtime](std::string name, Value body) { runtime->emitDeviceEvent(std::move(name), std::move(body)); });
  // Without this key in the JSON configuration the current log level stays as it is.
  if (auto level = layer().configuration().jsonText(kAppLogLevelKey))
    service_log::setLevel(serviceLogLevelFromText(*level));
}

void ServiceApps::invalidate() {
  // A module that was never attached may have no layer, and then there is no channel to reset.
  if (layer_) layer().events().reset();
}

Value ServiceApps::constants() {
  // Before attach() there may be no layer to ask, so the constants are empty instead of
  // dereferencing null.
  if (!layer_) return Value::object();
  return Value{{"NATIVE_FIREBASE_APPS", layer().appRecords()},
               {"FIREBASE_RAW_JSON", layer().configuration().jsonConfigurationText()}};
}

// The handlers capture this, so the table must not outlive the module or be used from a copy of
// it. Each entry gives the name, the expected arguments, the result kind and the handler;
// call.argument(n) follows the order of the declared arguments.
OperationTable ServiceApps::buildOperations() {
  using R = ResultKind;
  return {
      {"readMetadata", {}, R::Pending,
       [this](Invocation& call) { call.takePending().resolve(layer().configuration().metadata()); }},
      {"readJsonConfig", {}, R::Pending,
       [this](Invocation& call) { call.takePending().resolve(Value(layer().configuration().jsonConfiguration())); }},
      {"writePreferenceFlag", {text("key"), flag("value")}, R::Pending,
       [this](Invocation& call) {
         layer().preferences().setObject(call.argument(0).get<std::string>(), call.argument(1).get<bool>());
         // Synchronizing comes before resolving, so the script is not told of success until the
         // write has been handed on.
         layer().preferences().synchronize();
         call.takePending().resolve(nullptr);
       }},
      {"writePreferenceText", {text("key"), text("value")}, R::Pending,
       [this](Invocation& call) {
         layer().preferences().setObject(call.argument(0).get<std::string>(), call.argument(1).get<std::string>());
         layer().preferences().synchronize();
         call.takePending().resolve(nullptr);
       }},
      {"readPreferences", {}, R::Pending,
       [this](Invocation& call) { call.takePending().resolve(layer().preferences().dictionaryRepresentation()); }},
      {"erasePreferences", {}, R::Pending,
       [this](Invocation& call) {
         layer().preferences().removePersistentDomain();
         call.takePending().resolve(nullptr);
       }},
      {"configureApp", {dictionary("options"), dictionary("appConfig")}, R::Pending,
       [this](Invocation& call) { configureApp(call); }},
      {"setServiceLogLevel", {text("level")}, R::None,
       [](Invocation& call) { service_log::setLevel(serviceLogLevelFromText(call.argument(0).get<std::string>())); }},
      {"setDataCollection", {text("appName"), flag("enabled")}, R::None,
       [this](Invocation& call) {
         // An unknown instance name is ignored, since this operation has no result through which
         // to report it.
         if (auto app = layer().resolve(call.argument(0).get<std::string>()))
           layer().setDataCollectionEnabled(*app, call.argument(1).get<bool>());
       }},
      {"removeApp", {text("appName")}, R::Pending, [this](Invocation& call) { removeApp(call); }},
      {"markEventsReady", {flag("ready")}, R::None,
       [this](Invocation& call) { layer().events().markReady(call.argument(0).get<bool>()); }},
      {"readEventListeners", {}, R::Pending,
       [this](Invocation& call) { call.takePending().resolve(layer().events().listenerSummary()); }},
      {"echoEvent", {text("eventName"), dictionary("body")}, R::Pending,
       [this](Invocation& call) {
         // Resolves with the body whether the event was delivered or queued, so the answer does
         // not prove that a listener received it.
         layer().events().send(call.argument(0).get<std::string>(), call.argument(1));
         call.takePending().resolve(call.argument(1));
       }},
      {"registerEventListener", {text("eventName")}, R::None,
       [this](Invocation& call) { layer().events().addListener(call.argument(0).get<std::string>()); }},
      {"unregisterEventListener", {text("eventName"), flag("all")}, R::None,
       [this](Invocation& call) {
         layer().events().removeListener(call.argument(0).get<std::string>(), call.argument(1).get<bool>());
       }},
      // The runtime's own listener bookkeeping; the channel counts through the two above.
      {"listenerAdded", {text("eventName")}, R::None, [](Invocation&) {}},
      {"listenersRemoved", {{"count", ArgumentType::Number}}, R::None, [](Invocation&) {}},
  };
}

// Whatever the layer decides, the pending result is settled exactly once: rejected with the
// layer's error, or resolved with the new instance's record.
void ServiceApps::configureApp(Invocation& call) {
  PendingResult pending = call.takePending();
  auto record = layer().configureApp(call.argument(0), call.argument(1));
  if (!record) return record.error().rejectInto(pending);
  pending.resolve(std::move(record).value());
}

void ServiceApps::removeApp(Invocation& call) {
  PendingResult pending = call.takePending();
  auto app = layer().resolve(call.argument(0).get<std::string>());
  // An unknown name counts as already removed, so repeating a removal succeeds.
  if (!app) return pending.resolve(nullptr);
  // A deletion can lose a race with another; the second attempt settles it.
  if (layer().deleteApp(*app) || layer().deleteApp(*app)) return pending.resolve(nullptr);
  // Reached only when both attempts returned false.
  ServiceRejection::explicitFailure("app/delete-app-failed", "Failed to delete the specified app.").rejectInto(pending);
}

ZOL_REGISTER_MODULE_CLASS(ServiceApps);

}  // namespace zol::messaging
