/*
 * Delivers the outcome of asynchronous operations through one-shot objects. In both types an empty
 * handler means already completed or never armed, and it is tested before anything is delivered.
 * Completing moves the handler out before running it, a destructor that finds one still set
 * completes with an error, and move assignment passes the old content through that same
 * destructor.
 */
#include "platform/script/completion.h"

#include "platform/error_record.h"
#include "platform/log.h"

namespace zol {

CompletionCallback::CompletionCallback(Deliver deliver, std::string description, Failure failure)
    : deliver_(std::move(deliver)), description_(std::move(description)), failure_(std::move(failure)) {}

CompletionCallback::~CompletionCallback() {
  if (!deliver_) return;
  log::error("ScriptRuntime", description_ + ": completion callback dropped without being called");
  // Completing through operator() empties deliver_ just as an ordinary call does.
  Value record = makeErrorRecord(description_ + ": the operation ended without completing");
  (*this)(failure_ ? failure_(std::move(record)) : ValueList{std::move(record)});
}

CompletionCallback& CompletionCallback::operator=(CompletionCallback&& other) noexcept {
  if (this != &other) {
    // Takes over the callback being replaced. If that is still pending, its error is delivered
    // when this local is destroyed, after the new members are in place.
    CompletionCallback dropped(std::move(*this));
    deliver_ = std::move(other.deliver_);
    description_ = std::move(other.description_);
    failure_ = std::move(other.failure_);
    // A moved-from std::function has an unspecified state, so it is emptied here to keep `other`
    // from delivering too.
    other.deliver_ = nullptr;
  }
  return *this;
}

void CompletionCallback::operator()(ValueList arguments) {
  if (!deliver_) {
    log::error("ScriptRuntime", description_ + ": completion callback called more than once");
    return;
  }
  // Emptied before the call, so a handler that calls back into this object reaches the "more than
  // once" branch instead of delivering again.
  Deliver deliver = std::move(deliver_);
  deliver_ = nullptr;
  deliver(std::move(arguments));
}

PendingResult::PendingResult(Resolve resolve, Reject reject, std::string description)
    : resolve_(std::move(resolve)), reject_(std::move(reject)), description_(std::move(description)) {}

PendingResult::~PendingResult() {
  if (!resolve_) return;
  log::error("ScriptRuntime", description_ + ": pending result dropped without being settled");
  reject("E_UNSETTLED", description_ + ": the operation ended without a result");
}

PendingResult& PendingResult::operator=(PendingResult&& other) noexcept {
  if (this != &other) {
    PendingResult dropped(std::move(*this));
    resolve_ = std::move(other.resolve_);
    reject_ = std::move(other.reject_);
    description_ = std::move(other.description_);
    other.resolve_ = nullptr;
    other.reject_ = nullptr;
  }
  return *this;
}

// Clears both handlers, so settling one way also closes the other.
void PendingResult::release() {
  resolve_ = nullptr;
  reject_ = nullptr;
}

void PendingResult::resolve(Value value) {
  if (!resolve_) {
    log::error("ScriptRuntime", description_ + ": pending result settled more than once");
    return;
  }
  // Must come before release(), which would otherwise discard the handler about to run.
  Resolve resolve = std::move(resolve_);
  release();
  resolve(std::move(value));
}

void PendingResult::reject(std::string code, std::string message, Value userInfo) {
  if (!reject_) {
    log::error("ScriptRuntime", description_ + ": pending result settled more than once");
    return;
  }
  Reject reject = std::move(reject_);
  release();
  reject(std::move(code), std::move(message), std::move(userInfo));
}

}  // namespace zol
