/*
 * Connects the script-facing operation table to a KeyValueStorage. Each table entry runs one
 * storage operation to its end and hands the returned argument list to the call's callback. The
 * storage pointer is empty until attach() has migrated older stores and fetched the storage for
 * the data directory; calls before that are answered with an error record in the operation's own
 * shape. invalidate() unloads the storage but keeps the pointer.
 */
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

// Only a real boolean in the bundle counts: a missing key, or a string such as "NO", gives true,
// so the data is excluded from backup by default.
bool excludeFromBackupSetting(const Bundle& bundle) {
  auto setting = bundle.objectForInfoDictionaryKey(KeyValueStore::kExcludeFromBackupKey);
  return setting && setting->is_boolean() ? setting->get<bool>() : true;
}

// A failure of the whole call, shaped as a failed setup answers each operation.
ValueList failureArguments(std::string_view operation, Value record) {
  // The shape follows the success shape: readEntries gets a list of errors plus a null result,
  // listKeys a bare record plus null, removeAll a bare record. The rest fall through to one list,
  // so a failed mergeEntries calls back with [record].
  if (operation == "readEntries") return {Value::array({std::move(record)}), nullptr};
  if (operation == "listKeys") return {std::move(record), nullptr};
  if (operation == "removeAll") return {std::move(record)};
  return {Value::array({std::move(record)})};
}

void complete(Invocation& call, ValueList arguments) {
  CompletionCallback done = call.takeCallback();
  done(std::move(arguments));
}

void completeUnattached(std::string_view operation, Invocation& call) {
  complete(call, failureArguments(operation, makeErrorRecord("KeyValueStore is not attached to a runtime.")));
}

}  // namespace

// The table's closures capture this, so they must not be used after the module is gone.
KeyValueStore::KeyValueStore() : operations_(buildOperations()) {}

KeyValueStore::~KeyValueStore() = default;

OperationTable KeyValueStore::buildOperations() {
  // The table is built in the constructor, when storage_ is still null, so the closure tests
  // storage_ at each call instead of capturing it. name and run are captured by value because the
  // closure outlives this function.
  auto withList = [this](std::string name, std::string parameter, Run run) {
    return Operation{name, {list(std::move(parameter)), callback()}, ResultKind::None,
                     [this, name, run](Invocation& call) {
                       if (!storage_) return completeUnattached(name, call);
                       complete(call, ((*storage_).*run)(call.argument(0)));
                     }};
  };
  OperationTable table;
  table.push_back(withList("readEntries", "keys", &KeyValueStorage::readEntries));
  table.push_back(withList("writeEntries", "pairs", &KeyValueStorage::writeEntries));
  table.push_back(withList("mergeEntries", "pairs", &KeyValueStorage::mergeEntries));
  table.push_back(withList("removeEntries", "keys", &KeyValueStorage::removeEntries));
  table.push_back(Operation{"removeAll", {callback()}, ResultKind::None, [this](Invocation& call) {
                              if (!storage_) return completeUnattached("removeAll", call);
                              complete(call, storage_->removeAll());
                            }});
  table.push_back(Operation{"listKeys", {callback()}, ResultKind::None, [this](Invocation& call) {
                              if (!storage_) return completeUnattached("listKeys", call);
                              complete(call, storage_->listKeys());
                            }});
  return table;
}

ValueList KeyValueStore::callbackFailure(const Operation& operation, Value record) const {
  return failureArguments(operation.name, std::move(record));
}

std::shared_ptr<TaskRunner> KeyValueStore::ownQueue(Dispatch& dispatch) {
  return StoreProcessState::shared().queue(dispatch);
}

void KeyValueStore::attach(ModuleContext& context) {
  NativeModule::attach(context);
  Environment& environment = context.environment();
  locations_ = StoreLocations{environment.container.directory(SearchPathDirectory::Documents),
                              environment.container.directory(SearchPathDirectory::ApplicationSupport),
                              environment.mainBundle.bundleIdentifier()};
  // Runs before the storage is fetched, so that migration is over before this instance can start
  // an operation.
  migrateLegacyStores(locations_);
  storage_ = StoreProcessState::shared().storage(locations_.dataDirectory(),
                                                 excludeFromBackupSetting(environment.mainBundle));
  memoryWarningObservation_ = environment.notificationCenter.addObserver(
      std::string(kUIApplicationDidReceiveMemoryWarningNotification),
      [](const Notification&) { StoreProcessState::shared().cache().clear(); });
}

void KeyValueStore::invalidate() {
  // The storage may be shared, so other instances on the same data directory also read the
  // manifest again at their next operation. Without a prior attach() there is nothing to unload.
  if (storage_) storage_->unload();
}

ZOL_REGISTER_MODULE_CLASS(KeyValueStore);

}  // namespace zol::storage
