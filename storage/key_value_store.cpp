#include "storage/key_value_store.h"

#include "platform/error_record.h"
#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"
#include "storage/store_migration.h"
#include "storage/store_process_state.h"

namespace zol::storage {
namespace {

Parameter list(std::string name) { return {std::move(name), ArgumentType::Array}; }
Parameter callback() { return {"callback", ArgumentType::Callback}; }

bool excludeFromBackupSetting(const Bundle& bundle) {
  auto setting = bundle.objectForInfoDictionaryKey(KeyValueStore::kExcludeFromBackupKey);
  return setting && setting->is_boolean() ? setting->get<bool>() : true;
}

}  // namespace

KeyValueStore::KeyValueStore() : operations_(buildOperations()) {}

KeyValueStore::~KeyValueStore() = default;

OperationTable KeyValueStore::buildOperations() {
  auto withList = [this](std::string name, std::string parameter, Run run) {
    return Operation{name, {list(std::move(parameter)), callback()}, ResultKind::None, [this, run](Invocation& call) {
                       if (!storage_) return complete(call, {});
                       complete(call, ((*storage_).*run)(call.argument(0)));
                     }};
  };
  OperationTable table;
  table.push_back(withList("readEntries", "keys", &KeyValueStorage::readEntries));
  table.push_back(withList("writeEntries", "pairs", &KeyValueStorage::writeEntries));
  table.push_back(withList("mergeEntries", "pairs", &KeyValueStorage::mergeEntries));
  table.push_back(withList("removeEntries", "keys", &KeyValueStorage::removeEntries));
  table.push_back(Operation{"removeAll", {callback()}, ResultKind::None, [this](Invocation& call) {
                              if (!storage_) return complete(call, {});
                              complete(call, storage_->removeAll());
                            }});
  table.push_back(Operation{"listKeys", {callback()}, ResultKind::None, [this](Invocation& call) {
                              if (!storage_) return complete(call, {});
                              complete(call, storage_->listKeys());
                            }});
  return table;
}

void KeyValueStore::complete(Invocation& call, ValueList arguments) {
  if (!storage_) arguments = {makeErrorRecord("KeyValueStore is not attached to a runtime.")};
  CompletionCallback done = call.takeCallback();
  done(std::move(arguments));
}

std::shared_ptr<TaskRunner> KeyValueStore::ownQueue() {
  if (!context()) return nullptr;
  return StoreProcessState::shared().queue(context()->environment().dispatch);
}

void KeyValueStore::attach(ModuleContext& context) {
  NativeModule::attach(context);
  Environment& environment = context.environment();
  locations_ = StoreLocations{environment.container.directory(SearchPathDirectory::Documents),
                              environment.container.directory(SearchPathDirectory::ApplicationSupport),
                              environment.mainBundle.bundleIdentifier()};
  migrateLegacyStores(locations_);
  storage_ = std::make_unique<KeyValueStorage>(locations_.dataDirectory(), excludeFromBackupSetting(environment.mainBundle),
                                               StoreProcessState::shared());
  memoryWarningObservation_ = environment.notificationCenter.addObserver(
      std::string(kUIApplicationDidReceiveMemoryWarningNotification),
      [](const Notification&) { StoreProcessState::shared().cache().clear(); });
}

void KeyValueStore::invalidate() {
  if (storage_) storage_->unload();
}

ZOL_REGISTER_MODULE_CLASS(KeyValueStore);

}  // namespace zol::storage
