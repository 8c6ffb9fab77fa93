/*
 * Carries one answer from a native operation back to the script, for a callback or for a promise.
 * The owed flag gates each answer: it is taken first, then the answer goes to the stored function
 * if there is one, otherwise to the receiver under its id. Destruction and move assignment use the
 * same path, so an answer still owed goes out as a failure instead of vanishing.
 */
#include "platform/script/completion.h"

#include "platform/error_record.h"
#include "platform/log.h"

#include <utility>

namespace zol {

namespace {
// The static empty string lets this return a reference even when no description was kept.
const std::string& nameOf(const std::shared_ptr<const std::string>& description) {
  static const std::string kUnnamed;
  return description ? *description : kUnnamed;
}

// An empty description is stored as null, which saves an allocation; nameOf turns it back into an
// empty string.
std::shared_ptr<const std::string> shared(std::string description) {
  return description.empty() ? nullptr : std::make_shared<const std::string>(std::move(description));
}
}  // namespace

// `pending_` is declared before `deliver_`, so the test sees the function before it is moved away.
// An empty function owes nothing: completed() is true from the start and the destructor stays
// silent.
CompletionCallback::CompletionCallback(Deliver deliver, std::string description, Failure failure)
    : pending_(static_cast<bool>(deliver)),
      deliver_(std::move(deliver)),
      description_(shared(std::move(description))),
      failure_(std::move(failure)) {}

CompletionCallback::CompletionCallback(std::weak_ptr<Receiver> receiver, std::uint64_t id,
                                       std::shared_ptr<const std::string> description, Failure failure)
    : pending_(true),
      receiver_(std::move(receiver)),
      id_(id),
      description_(std::move(description)),
      failure_(std::move(failure)) {}

CompletionCallback::~CompletionCallback() {
  if (!pending_) return;
  log::error("ScriptRuntime", description() + ": completion callback dropped without being called");
  // `failure_` shapes the record into the argument list the script expects; without one the list
  // holds just the record.
  Value record = makeErrorRecord(description() + ": the operation ended without completing");
  (*this)(failure_ ? failure_(std::move(record)) : ValueList{std::move(record)});
}

CompletionCallback& CompletionCallback::operator=(CompletionCallback&& other) noexcept {
  if (this != &other) {
    // Takes over this object's old answer. If still owed, it is failed when `dropped` dies at the
    // end of this block, after the new members are in place. Without the self check,
    // self-assignment would fail its own answer.
    CompletionCallback dropped(std::move(*this));
    pending_ = std::move(other.pending_);
    deliver_ = std::move(other.deliver_);
    receiver_ = std::move(other.receiver_);
    id_ = other.id_;
    description_ = std::move(other.description_);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

const std::string& CompletionCallback::description() const { return nameOf(description_); }

void CompletionCallback::operator()(ValueList arguments) {
  if (!pending_.take()) {
    log::error("ScriptRuntime", description() + ": completion callback called more than once");
    return;
  }
  if (deliver_) {
    // Moved to a local so the function outlives this object if the call destroys or reassigns it;
    // no member is touched afterwards.
    Deliver deliver = std::move(deliver_);
    deliver_ = nullptr;
    deliver(std::move(arguments));
    return;
  }
  // The lock keeps the receiver alive during delivery; if it has already gone, the answer is
  // dropped without a log entry.
  if (auto receiver = receiver_.lock()) receiver->deliverCallback(id_, std::move(arguments), description_);
}

PendingResult::PendingResult(Resolve resolve, Reject reject, std::string description)
    : pending_(static_cast<bool>(resolve)),
      resolve_(std::move(resolve)),
      reject_(std::move(reject)),
      description_(shared(std::move(description))) {}

PendingResult::PendingResult(std::weak_ptr<Receiver> receiver, std::uint64_t id,
                             std::shared_ptr<const std::string> description)
    : pending_(true), receiver_(std::move(receiver)), id_(id), description_(std::move(description)) {}

PendingResult::~PendingResult() {
  if (!pending_) return;
  log::error("ScriptRuntime", description() + ": pending result dropped without being settled");
  reject("E_UNSETTLED", description() + ": the operation ended without a result");
}

PendingResult& PendingResult::operator=(PendingResult&& other) noexcept {
  if (this != &other) {
    PendingResult dropped(std::move(*this));
    pending_ = std::move(other.pending_);
    resolve_ = std::move(other.resolve_);
    reject_ = std::move(other.reject_);
    receiver_ = std::move(other.receiver_);
    id_ = other.id_;
    description_ = std::move(other.description_);
  }
  return *this;
}

const std::string& PendingResult::description() const { return nameOf(description_); }

// Shared by resolve and reject, so the first of either wins: after resolve(1), a reject is logged
// and ignored.
bool PendingResult::takeSettlement() {
  if (pending_.take()) return true;
  log::error("ScriptRuntime", description() + ": pending result settled more than once");
  return false;
}

void PendingResult::resolve(Value value) {
  if (!takeSettlement()) return;
  if (resolve_) {
    Resolve resolve = std::move(resolve_);
    resolve_ = nullptr;
    // Releases whatever the unused reject function captured before the script is answered.
    reject_ = nullptr;
    resolve(std::move(value));
    return;
  }
  if (auto receiver = receiver_.lock()) receiver->resolvePromise(id_, std::move(value));
}

void PendingResult::reject(std::string code, std::string message, Value userInfo) {
  if (!takeSettlement()) return;
  if (reject_) {
    Reject reject = std::move(reject_);
    resolve_ = nullptr;
    reject_ = nullptr;
    reject(std::move(code), std::move(message), std::move(userInfo));
    return;
  }
  if (auto receiver = receiver_.lock()) receiver->rejectPromise(id_, std::move(code), std::move(message), std::move(userInfo));
}

}  // namespace zol
