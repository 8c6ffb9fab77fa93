#pragma once
// BiometricKeys: proof of the device owner's presence for a server
// (NativeModules.BiometricKeys): one RSA signing key in the device keychain, its
// public key for registration and signatures that each need a fresh confirmation.
// Registered at load time under its class name.
//
// Operations, each completing its Promise exactly once (SigningKeys words results):
//   biometricStatus(parameters)     never rejects
//   generateSigningKey(parameters)  {publicKey}
//   deleteSigningKey()              {keysDeleted}
//   signingKeyExists()              {keysExist}, never rejects
//   signWithBiometrics(parameters)  {success, signature} or {success: false, error}
//   verifyOwner(parameters)         {success} or {success: false, error}
//
// Threading: biometricStatus runs on the queue the runtime gives the module; the
// others move to the shared background workers, so back-to-back calls may finish in
// any order. Prompt answers settle from the thread that answers them.

#include <memory>

#include "platform/script/native_module.h"
#include "storage/signing_keys.h"

namespace zol::storage {

class BiometricKeys : public NativeModule {
 public:
  BiometricKeys();
  BiometricKeys(const BiometricKeys&) = delete;
  BiometricKeys& operator=(const BiometricKeys&) = delete;

  std::string moduleName() const override { return "BiometricKeys"; }
  const OperationTable& operations() const override { return operations_; }
  void attach(ModuleContext& context) override;

 private:
  using Work = std::function<void(SigningKeys&, const Value& parameters, CredentialReply)>;
  enum class RunsOn { ModuleQueue, BackgroundWorkers };
  OperationTable buildOperations();
  Operation operation(std::string name, bool takesParameters, RunsOn runsOn, Work work);

  OperationTable operations_;
  std::shared_ptr<SigningKeys> keys_;
  std::shared_ptr<TaskRunner> workers_;
};

}  // namespace zol::storage
