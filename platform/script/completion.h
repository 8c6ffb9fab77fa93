#pragma once
// How an asynchronous operation completes: a completion callback (called exactly
// once with an argument list) or a pending result (resolve or reject, exactly once).
// Both may be completed from any thread; the script runtime delivers on the JS thread.
// A callback or pending result dropped without completing is completed by its
// destructor (an error record / a rejection "E_UNSETTLED"), so no script awaits forever.

#include <functional>
#include <memory>
#include <string>

#include "platform/value.h"

namespace zol {

class CompletionCallback {
 public:
  using Deliver = std::function<void(ValueList arguments)>;
  // The arguments that carry one error record (null: the record alone).
  using Failure = std::function<ValueList(Value record)>;

  CompletionCallback() = default;
  explicit CompletionCallback(Deliver deliver, std::string description = {}, Failure failure = {});
  ~CompletionCallback();
  CompletionCallback(CompletionCallback&&) noexcept = default;
  CompletionCallback& operator=(CompletionCallback&&) noexcept;
  CompletionCallback(const CompletionCallback&) = delete;
  CompletionCallback& operator=(const CompletionCallback&) = delete;

  // Later calls are ignored (and logged).
  void operator()(ValueList arguments);
  bool completed() const { return !deliver_; }

 private:
  Deliver deliver_;
  std::string description_;  // "Module.operation" for logs
  Failure failure_;
};

class PendingResult {
 public:
  using Resolve = std::function<void(Value)>;
  // code, message, userInfo (object or null)
  using Reject = std::function<void(std::string, std::string, Value)>;

  PendingResult() = default;
  PendingResult(Resolve resolve, Reject reject, std::string description = {});
  ~PendingResult();
  PendingResult(PendingResult&&) noexcept = default;
  PendingResult& operator=(PendingResult&&) noexcept;
  PendingResult(const PendingResult&) = delete;
  PendingResult& operator=(const PendingResult&) = delete;

  void resolve(Value value = nullptr);
  void reject(std::string code, std::string message, Value userInfo = nullptr);
  bool settled() const { return !resolve_; }

 private:
  void release();
  Resolve resolve_;
  Reject reject_;
  std::string description_;
};

}  // namespace zol
