/*
 * Offers signing-key operations to scripts through a table built once in the constructor. The
 * entries share one wrapper, made by operation, which takes the pending result, runs the work on
 * the module queue or a background worker and settles the result from the reply. attach supplies
 * the keys and the workers later, so the wrapper looks them up at call time and calls have to come
 * after it.
 */
#include "storage/biometric_keys.h"

#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"

namespace zol::storage {

// The table is built before keys_ and workers_ are set, which works because its closures capture
// this and read both when called. For the same reason the object must outlive the table's use and
// stay at its address.
BiometricKeys::BiometricKeys() : operations_(buildOperations()) {}

Operation BiometricKeys::operation(std::string name, bool takesParameters, RunsOn runsOn, Work work) {
  std::vector<Parameter> parameters;
  if (takesParameters) parameters.push_back({"parameters", ArgumentType::Object, true});
  return Operation{std::move(name), std::move(parameters), ResultKind::Pending,
                   [this, takesParameters, runsOn, work](Invocation& call) {
                     // Shared because the result is settled either here or by a reply that may
                     // arrive after this handler has returned.
                     auto pending = std::make_shared<PendingResult>(call.takePending());
                     if (!keys_) return pending->reject("storage_error", "The device keychain is not available.");
                     Value parameters = takesParameters ? call.argument(0) : Value::object();
                     // The task carries its own reference to the keys and its own parameters, so
                     // queued work depends neither on call nor on this module staying alive.
                     auto run = [keys = keys_, work, pending, parameters = std::move(parameters)] {
                       work(*keys, parameters, [pending](CredentialResult result) {
                         if (result) return pending->resolve(std::move(*result));
                         pending->reject(result.error().code, result.error().message);
                       });
                     };
                     if (runsOn == RunsOn::ModuleQueue) return run();
                     workers_->post(std::move(run));
                   }};
}

OperationTable BiometricKeys::buildOperations() {
  OperationTable table;
  table.push_back(operation("biometricStatus", true, RunsOn::ModuleQueue,
                            [](SigningKeys& keys, const Value& parameters, CredentialReply reply) {
                              keys.biometricStatus(parameters, std::move(reply));
                            }));
  table.push_back(operation("generateSigningKey", true, RunsOn::BackgroundWorkers,
                            [](SigningKeys& keys, const Value& parameters, CredentialReply reply) {
                              keys.generateSigningKey(parameters, std::move(reply));
                            }));
  // With takesParameters false the wrapper passes an empty object, which the work ignores.
  table.push_back(operation("deleteSigningKey", false, RunsOn::BackgroundWorkers,
                            [](SigningKeys& keys, const Value&, CredentialReply reply) {
                              keys.deleteSigningKey(std::move(reply));
                            }));
  table.push_back(operation("signingKeyExists", false, RunsOn::BackgroundWorkers,
                            [](SigningKeys& keys, const Value&, CredentialReply reply) {
                              keys.signingKeyExists(std::move(reply));
                            }));
  table.push_back(operation("signWithBiometrics", true, RunsOn::BackgroundWorkers,
                            [](SigningKeys& keys, const Value& parameters, CredentialReply reply) {
                              keys.signWithBiometrics(parameters, std::move(reply));
                            }));
  table.push_back(operation("verifyOwner", true, RunsOn::BackgroundWorkers,
                            [](SigningKeys& keys, const Value& parameters, CredentialReply reply) {
                              keys.verifyOwner(parameters, std::move(reply));
                            }));
  return table;
}

void BiometricKeys::attach(ModuleContext& context) {
  NativeModule::attach(context);
  Environment& environment = context.environment();
  workers_ = environment.dispatch.globalQueue();
  // If either service is absent, keys_ stays null and the wrapper rejects calls with storage_error
  // before the pointer is used.
  if (environment.keychain && environment.localAuthentication) {
    keys_ = std::make_shared<SigningKeys>(environment.keychain, environment.localAuthentication);
  }
}

ZOL_REGISTER_MODULE_CLASS(BiometricKeys);

}  // namespace zol::storage
