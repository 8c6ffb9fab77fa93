#include "tests/messaging/messaging_fixture.h"

#include <stdexcept>

namespace zol::messaging::testing {

Value validOptions() {
  return Value{{"appId", kAppId}, {"messagingSenderId", kSenderId}, {"apiKey", kApiKey}, {"projectId", kProjectId}};
}

MessagingFixture::MessagingFixture(TestEnvironment::Options options)
    : test_(std::make_unique<TestEnvironment>(std::move(options))) {
  layer_ = std::make_unique<MessagingLayer>(
      test_->environment(), MessagingLayer::Parts{registry_, events_, nullptr, nullptr});
  runtime_ = std::make_unique<RecordingModuleContext>(test_->environment());
  module_ = std::make_shared<ServiceApps>(*layer_);
  module_->attach(*runtime_);
}

MessagingFixture::~MessagingFixture() {
  module_->invalidate();
  test_->dispatch().drain();
}

CallOutcome MessagingFixture::call(const std::string& operation, ValueList arguments) {
  const Operation* found = nullptr;
  for (const auto& candidate : module_->operations())
    if (candidate.name == operation) found = &candidate;
  if (!found) throw std::runtime_error("ServiceApps has no operation " + operation);

  auto outcome = std::make_shared<CallOutcome>();
  // Operations without a result have nothing to settle.
  PendingResult pending;
  if (found->result == ResultKind::Pending)
    pending = PendingResult(
      [outcome](Value value) {
        outcome->settled = true;
        outcome->resolved = std::move(value);
      },
      [outcome](std::string code, std::string message, Value userInfo) {
        outcome->settled = true;
        outcome->code = std::move(code);
        outcome->message = std::move(message);
        outcome->userInfo = std::move(userInfo);
      },
      "ServiceApps." + operation);
  Invocation invocation(std::move(arguments), {}, std::move(pending));
  found->run(invocation);
  test_->dispatch().drain();
  return *outcome;
}

}  // namespace zol::messaging::testing
