/*
 * Exposes keychain credential operations to script by wrapping each CredentialStorage call in one
 * common handler. The constructor fills the operation table; attach later supplies the storage and
 * the serial queue, which handlers look up only when called. A call takes its Promise, moves its
 * arguments into shared ownership and queues the work. The reply settles the Promise and, except
 * for the two shared web credential operations, lets the next queued call start. Calls made while
 * there is no storage are rejected without being queued.
 */
#include "storage/credential_store.h"

#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"

namespace zol::storage {
namespace {

// Left out or null, every option takes its default.
Parameter options() { return {"options", ArgumentType::Object, true}; }
Parameter text(std::string name) { return {std::move(name), ArgumentType::String}; }

// A value of another type, null included, becomes empty text; get<std::string>() on it would throw
// instead.
std::string textArgument(const Invocation& call, std::size_t index) {
  const Value& value = call.argument(index);
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

// The table is built before attach has run, so its handlers capture this and read storage_ at call
// time; a copy taken here would stay null.
CredentialStore::CredentialStore() : operations_(buildOperations()) {}

// Wraps work in the steps shared by the whole table: take the Promise, check for storage, queue,
// settle, release the queue. The work must call its reply exactly once; with QueueUntilReplied, a
// reply that never came would leave done uncalled and the later operations waiting.
Operation CredentialStore::operation(std::string name, std::vector<Parameter> parameters, Work work, Holds holds) {
  return Operation{
      std::move(name), std::move(parameters), ResultKind::Pending, [this, work, holds](Invocation& call) {
        // Taken before call is moved from below, and shared because the reply may run long after
        // this handler has returned.
        auto pending = std::make_shared<PendingResult>(call.takePending());
        if (!storage_) return pending->reject("-25291", credentialRejectionMessage(sec::kNotAvailable));
        auto arguments = std::make_shared<Invocation>(std::move(call));
        // Captures the storage pointer rather than this, so queued work keeps the storage alive
        // without relying on the module.
        sequence_->enqueue([storage = storage_, work, holds, pending, arguments](SerialOperations::Done done) {
          bool holdsQueue = holds == Holds::QueueUntilReplied;
          work(*storage, *arguments, [pending, done, holdsQueue](CredentialResult result) {
            if (result) {
              pending->resolve(std::move(*result));
            } else {
              pending->reject(result.error().code, result.error().message);
            }
            // Released only after the Promise has settled, so a later operation that holds the
            // queue cannot settle ahead of this one.
            if (holdsQueue) done();
          });
          // Here the work has been started but may not have replied; the next operation can begin
          // while the chooser is still open.
          if (!holdsQueue) done();
        });
      }};
}

OperationTable CredentialStore::buildOperations() {
  using Kind = CredentialKind;
  OperationTable table;
  // The Service lambdas pass an empty server to store and read, since script gives none for that
  // kind.
  table.push_back(operation("storeServiceCredential", {options(), text("username"), text("password")},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.store(Kind::Service, "", call.argument(0), textArgument(call, 1),
                                            textArgument(call, 2), std::move(reply));
                            }));
  table.push_back(operation("readServiceCredential", {options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.read(Kind::Service, "", call.argument(0), std::move(reply));
                            }));
  table.push_back(operation("hasServiceCredential", {options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.has(Kind::Service, call.argument(0), std::move(reply));
                            }));
  table.push_back(operation("removeServiceCredential", {options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.remove(Kind::Service, call.argument(0), std::move(reply));
                            }));
  // Script passes options last here but first in storeServiceCredential, hence index 3 for options
  // and 0 to 2 for the texts. The indexes must follow the parameter list.
  table.push_back(operation("storeServerCredential", {text("server"), text("username"), text("password"), options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.store(Kind::Server, textArgument(call, 0), call.argument(3),
                                            textArgument(call, 1), textArgument(call, 2), std::move(reply));
                            }));
  table.push_back(operation("readServerCredential", {text("server"), options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.read(Kind::Server, textArgument(call, 0), call.argument(1), std::move(reply));
                            }));
  // Unlike store and read, has and remove get no server argument; what they act on has to come
  // from options.
  table.push_back(operation("hasServerCredential", {options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.has(Kind::Server, call.argument(0), std::move(reply));
                            }));
  table.push_back(operation("removeServerCredential", {options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.remove(Kind::Server, call.argument(0), std::move(reply));
                            }));
  table.push_back(operation("listServices", {}, [](CredentialStorage& storage, Invocation&, CredentialReply reply) {
    storage.listServices(std::move(reply));
  }));
  table.push_back(operation("canAuthenticate", {options()},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.canAuthenticate(call.argument(0), std::move(reply));
                            }));
  table.push_back(operation("supportedBiometry", {}, [](CredentialStorage& storage, Invocation&, CredentialReply reply) {
    storage.supportedBiometry(std::move(reply));
  }));
  // Marked Holds::Nothing so that a chooser left open does not stall keychain calls issued after
  // it.
  table.push_back(operation("pickSharedWebCredential", {},
                            [](CredentialStorage& storage, Invocation&, CredentialReply reply) {
                              storage.pickSharedWebCredential(std::move(reply));
                            },
                            Holds::Nothing));
  table.push_back(operation("saveSharedWebCredential", {text("server"), text("username"), text("password")},
                            [](CredentialStorage& storage, Invocation& call, CredentialReply reply) {
                              storage.saveSharedWebCredential(textArgument(call, 0), textArgument(call, 1),
                                                              textArgument(call, 2), std::move(reply));
                            },
                            Holds::Nothing));
  return table;
}

// Sets storage_ and sequence_ together or leaves both null, which is why the handler's check of
// storage_ alone also covers its use of sequence_.
void CredentialStore::attach(ModuleContext& context) {
  NativeModule::attach(context);
  Environment& environment = context.environment();
  // A host without a device keychain answers every call "No keychain is available".
  if (!environment.keychain || !environment.localAuthentication || !environment.sharedWebCredentials) return;
  storage_ = std::make_shared<CredentialStorage>(environment.keychain, environment.localAuthentication,
                                                 environment.sharedWebCredentials,
                                                 environment.mainBundle.bundleIdentifier());
  sequence_ = std::make_shared<SerialOperations>(environment.dispatch.createSerialQueue("CredentialStore"));
}

ZOL_REGISTER_MODULE_CLASS(CredentialStore);

}  // namespace zol::storage
