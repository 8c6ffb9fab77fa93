#pragma once
// Drives KeyValueStore modules the way the script runtime does: creates them through
// the class registry, asks for their queue, attaches them to a TestEnvironment, posts
// each call to that queue and runs it by hand, recording the callback's arguments.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"
#include "platform/testing/test_environment.h"
#include "storage/key_value_store.h"
#include "storage/store_process_state.h"

namespace zol::storage::testing {

class TestModuleContext final : public ModuleContext {
 public:
  explicit TestModuleContext(Environment& environment) : environment_(environment) {}
  Environment& environment() override { return environment_; }
  void emitDeviceEvent(std::string, Value) override {}
  void installHostObject(std::string, std::vector<std::pair<std::string, HostFunction>>) override {}

 private:
  Environment& environment_;
};

// One module instance as the runtime holds it.
class StoreClient {
 public:
  StoreClient(TestEnvironment& environment)
      : environment_(environment), context_(environment.environment()) {
    const ModuleClass* moduleClass = ClassRegistry::shared().moduleClass("KeyValueStore");
    if (!moduleClass) throw std::runtime_error("KeyValueStore is not registered");
    module_ = moduleClass->create();
    queue_ = module_->ownQueue(environment.environment().dispatch);
    module_->attach(context_);
  }
  ~StoreClient() {
    if (module_) invalidate();
  }

  // Calls `operation` with `arguments` (the callback slot is added) and runs the queue.
  // Returns the callback's arguments; fails the test unless it was called exactly once.
  ValueList call(const std::string& operation, ValueList arguments = {}) {
    const Operation* found = nullptr;
    for (const Operation& candidate : module_->operations()) {
      if (candidate.name == operation) found = &candidate;
    }
    if (!found) throw std::runtime_error("no operation " + operation);
    auto calls = std::make_shared<int>(0);
    auto received = std::make_shared<ValueList>();
    arguments.push_back(nullptr);
    std::vector<CompletionCallback> callbacks;
    callbacks.emplace_back([calls, received](ValueList values) {
      ++*calls;
      *received = std::move(values);
    });
    auto invocation = std::make_shared<Invocation>(std::move(arguments), std::move(callbacks), PendingResult{});
    queue_->post([found, invocation] { found->run(*invocation); });
    environment_.dispatch().drain();
    EXPECT_EQ(*calls, 1) << operation << " must complete exactly once";
    return *received;
  }

  Value read(Value keys) { return call("readEntries", {std::move(keys)}); }
  Value write(Value pairs) { return call("writeEntries", {std::move(pairs)}).at(0); }
  Value merge(Value pairs) { return call("mergeEntries", {std::move(pairs)}).at(0); }
  Value remove(Value keys) { return call("removeEntries", {std::move(keys)}).at(0); }

  // The value read back for one key (null when absent); fails on errors.
  Value valueOf(const std::string& key) {
    ValueList result = call("readEntries", {Value::array({key})});
    EXPECT_TRUE(result.at(0).is_null()) << result.at(0).dump();
    return result.at(1).at(0).at(1);
  }

  void invalidate() {
    queue_->post([module = module_] { module->invalidate(); });
    environment_.dispatch().drain();
  }

  KeyValueStore& module() { return static_cast<KeyValueStore&>(*module_); }
  const std::shared_ptr<TaskRunner>& queue() const { return queue_; }
  std::filesystem::path dataDirectory() { return module().locations().dataDirectory(); }
  std::filesystem::path manifestPath() { return dataDirectory() / "manifest.json"; }

 private:
  TestEnvironment& environment_;
  TestModuleContext context_;
  std::shared_ptr<NativeModule> module_;
  std::shared_ptr<TaskRunner> queue_;
};

// A fresh device per test; the store's process-wide state is reset afterwards.
class StoreTest : public ::testing::Test {
 protected:
  explicit StoreTest(TestEnvironment::Options options = {}) : environment_(std::move(options)) {}
  ~StoreTest() override {
    client_.reset();
    StoreProcessState::shared().resetForTesting();
  }

  StoreClient& store() {
    if (!client_) client_ = std::make_unique<StoreClient>(environment_);
    return *client_;
  }
  // Drops the current instance (invalidating it) so the next store() is a new one.
  void releaseStore() { client_.reset(); }

  TestEnvironment environment_;
  std::unique_ptr<StoreClient> client_;
};

}  // namespace zol::storage::testing
