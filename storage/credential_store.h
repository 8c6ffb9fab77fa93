#pragma once
// CredentialStore: the script application's user names and passwords in the device
// keychain (NativeModules.CredentialStore), optionally behind the device owner's
// authentication. Registered at load time under its class name.
//
// Operations, each completing its Promise exactly once (CredentialStorage words the
// results and rejections):
//   storeServiceCredential(options, username, password)  storeServerCredential(server, username, password, options)
//   readServiceCredential(options?)   readServerCredential(server, options?)
//   hasServiceCredential(options)     hasServerCredential(options)
//   removeServiceCredential(options)  removeServerCredential(options)
//   listServices()  canAuthenticate(options?)  supportedBiometry()
//   pickSharedWebCredential()  saveSharedWebCredential(server, username, password)
//
// Threading: the runtime calls each operation on the instance's own queue; the
// instance runs them one at a time in the order issued, and one that waits for a
// prompt holds back the next. Completions settle from the thread that answers.
// Ownership: the runtime owns the module; pending work keeps what it needs alive.

#include <memory>

#include "platform/script/native_module.h"
#include "storage/credential_storage.h"
#include "storage/serial_operations.h"

namespace zol::storage {

class CredentialStore : public NativeModule {
 public:
  CredentialStore();
  CredentialStore(const CredentialStore&) = delete;
  CredentialStore& operator=(const CredentialStore&) = delete;

  std::string moduleName() const override { return "CredentialStore"; }
  const OperationTable& operations() const override { return operations_; }
  ModuleQueue queue() const override { return ModuleQueue::OwnSerial; }
  void attach(ModuleContext& context) override;

 private:
  using Work = std::function<void(CredentialStorage&, Invocation&, CredentialReply)>;
  // Keychain prompts block the instance's queue; the system's web-credential chooser
  // answers through its own completion and does not.
  enum class Holds { QueueUntilReplied, Nothing };
  OperationTable buildOperations();
  Operation operation(std::string name, std::vector<Parameter> parameters, Work work,
                      Holds holds = Holds::QueueUntilReplied);

  OperationTable operations_;
  std::shared_ptr<CredentialStorage> storage_;
  std::shared_ptr<SerialOperations> sequence_;
};

}  // namespace zol::storage
