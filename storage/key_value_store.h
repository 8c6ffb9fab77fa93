#pragma once
// KeyValueStore: the script application's persistent store of strings under string
// keys (NativeModules.KeyValueStore). Registered at load time under its class name.
//
// Operations, each completing its callback (the last argument) exactly once:
//   readEntries(keys, cb)    cb(errors|null, [[key, value|null], ...])
//   writeEntries(pairs, cb)  cb(errors|null)
//   mergeEntries(pairs, cb)  cb(errors|null)   values are JSON texts of objects
//   removeEntries(keys, cb)  cb(errors|null)
//   removeAll(cb)            cb(record|null)
//   listKeys(cb)             cb(null, [key, ...]) or cb(record, null)
// A failed setup answers [record] in place of the errors list. How bad input is
// answered is described in storage/key_value_storage.h.
//
// A call the runtime refuses (an argument that is not a list, ...) completes in the
// same shape as a failed setup.
//
// Threading: attach() runs on the creating thread and migrates older stores there,
// synchronously. Operations and invalidate() run on the one serial queue shared by
// every instance of the process (ownQueue()), on the storage every instance on the
// same data directory shares. Ownership: the runtime owns the module.

#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/script/native_module.h"
#include "storage/key_value_storage.h"
#include "storage/store_locations.h"

namespace zol::storage {

class KeyValueStore : public NativeModule {
 public:
  static constexpr const char* kExcludeFromBackupKey = "KeyValueStoreExcludeFromBackup";

  KeyValueStore();
  ~KeyValueStore() override;
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  std::string moduleName() const override { return "KeyValueStore"; }
  const OperationTable& operations() const override { return operations_; }
  ModuleQueue queue() const override { return ModuleQueue::OwnSerial; }
  // The process-wide queue.
  std::shared_ptr<TaskRunner> ownQueue(Dispatch& dispatch) override;
  ValueList callbackFailure(const Operation& operation, Value record) const override;

  void attach(ModuleContext& context) override;
  // Forgets the in-memory manifest; stored data is untouched.
  void invalidate() override;

  // The locations the instance uses (valid after attach()).
  const StoreLocations& locations() const { return locations_; }

 private:
  using Run = ValueList (KeyValueStorage::*)(const Value&);
  OperationTable buildOperations();

  OperationTable operations_;
  StoreLocations locations_;
  std::shared_ptr<KeyValueStorage> storage_;
  NotificationCenter::Observation memoryWarningObservation_;
};

}  // namespace zol::storage
