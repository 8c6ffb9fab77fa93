#pragma once
// How an asynchronous operation completes: a completion callback (called exactly
// once with an argument list) or a pending result (resolve or reject, exactly once).
// Both may be completed from any thread; the script runtime delivers on the JS thread.
// A callback or pending result dropped without completing is completed by its
// destructor (an error record / a rejection "E_UNSETTLED"), so no script awaits forever.
//
// Each takes its answer either to a function or, for the script runtime, to a
// receiver under the id of the script's function or promise: made for every call
// the script makes, that form allocates nothing of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/value.h"

namespace zol {

// Whether an answer is still owed; moving it leaves the source with none.
class OwedAnswer {
 public:
  OwedAnswer() = default;
  explicit OwedAnswer(bool owed) : owed_(owed) {}
  OwedAnswer(OwedAnswer&& other) noexcept : owed_(std::exchange(other.owed_, false)) {}
  OwedAnswer& operator=(OwedAnswer&& other) noexcept {
    owed_ = std::exchange(other.owed_, false);
    return *this;
  }
  explicit operator bool() const { return owed_; }
  // True, once: the answer is being given now.
  bool take() { return std::exchange(owed_, false); }

 private:
  bool owed_ = false;
};

class CompletionCallback {
 public:
  using Deliver = std::function<void(ValueList arguments)>;
  // The arguments that carry one error record (null: the record alone).
  using Failure = std::function<ValueList(Value record)>;
  // Where the script's function `id` is answered; any thread.
  class Receiver {
   public:
    virtual void deliverCallback(std::uint64_t id, ValueList arguments,
                                 std::shared_ptr<const std::string> description) = 0;

   protected:
    ~Receiver() = default;
  };

  CompletionCallback() = default;
  explicit CompletionCallback(Deliver deliver, std::string description = {}, Failure failure = {});
  // Answers go to `receiver` (dropped once it has gone); `description` ("Module.operation") names the call in logs.
  CompletionCallback(std::weak_ptr<Receiver> receiver, std::uint64_t id, std::shared_ptr<const std::string> description,
                     Failure failure = {});
  ~CompletionCallback();
  CompletionCallback(CompletionCallback&& other) noexcept = default;
  CompletionCallback& operator=(CompletionCallback&& other) noexcept;
  CompletionCallback(const CompletionCallback&) = delete;
  CompletionCallback& operator=(const CompletionCallback&) = delete;

  // Later calls are ignored (and logged).
  void operator()(ValueList arguments);
  bool completed() const { return !pending_; }

 private:
  const std::string& description() const;

  OwedAnswer pending_;
  Deliver deliver_;
  std::weak_ptr<Receiver> receiver_;
  std::uint64_t id_ = 0;
  std::shared_ptr<const std::string> description_;  // "Module.operation" for logs
  Failure failure_;
};

class PendingResult {
 public:
  using Resolve = std::function<void(Value)>;
  // code, message, userInfo (object or null)
  using Reject = std::function<void(std::string, std::string, Value)>;
  // Where the script's promise `id` is settled; any thread.
  class Receiver {
   public:
    virtual void resolvePromise(std::uint64_t id, Value value) = 0;
    virtual void rejectPromise(std::uint64_t id, std::string code, std::string message, Value userInfo) = 0;

   protected:
    ~Receiver() = default;
  };

  PendingResult() = default;
  PendingResult(Resolve resolve, Reject reject, std::string description = {});
  PendingResult(std::weak_ptr<Receiver> receiver, std::uint64_t id, std::shared_ptr<const std::string> description);
  ~PendingResult();
  PendingResult(PendingResult&& other) noexcept = default;
  PendingResult& operator=(PendingResult&& other) noexcept;
  PendingResult(const PendingResult&) = delete;
  PendingResult& operator=(const PendingResult&) = delete;

  void resolve(Value value = nullptr);
  void reject(std::string code, std::string message, Value userInfo = nullptr);
  bool settled() const { return !pending_; }

 private:
  const std::string& description() const;
  // False (and logged) when already settled; otherwise marks it settled.
  bool takeSettlement();

  OwedAnswer pending_;
  Resolve resolve_;
  Reject reject_;
  std::weak_ptr<Receiver> receiver_;
  std::uint64_t id_ = 0;
  std::shared_ptr<const std::string> description_;
};

}  // namespace zol
