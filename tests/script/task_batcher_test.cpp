// Batching keeps order and runs each task once, with one post per waiting batch.

#include <gtest/gtest.h>

#include "platform/script/task_batcher.h"
#include "platform/testing/manual_dispatch.h"

namespace zol {
namespace {

// Five tasks are added before the queue runs, yet one post is pending. Each task captures `index`
// by value, since the loop variable is gone when the batch runs.
TEST(TaskBatcherTest, ChecksThatTasksAddedWhileABatchWaitsShareOnePostAndKeepOrder) {
  ManualDispatch dispatch;
  auto queue = std::static_pointer_cast<ManualTaskRunner>(dispatch.createSerialQueue("batch"));
  auto batcher = TaskBatcher::create(queue);
  std::vector<int> ran;
  for (int index = 0; index < 5; ++index) batcher->add([&, index] { ran.push_back(index); });
  EXPECT_EQ(queue->pendingTasks(), 1u);
  queue->runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

// The first runOne() runs the whole waiting batch, "first" and "second". The task added from
// inside it needs a new post, so "later" appears only after the second runOne(), and a task that
// keeps adding work cannot prolong its own batch.
TEST(TaskBatcherTest, ChecksThatATaskAddedDuringABatchRunsInTheNextOne) {
  ManualDispatch dispatch;
  auto queue = std::static_pointer_cast<ManualTaskRunner>(dispatch.createSerialQueue("batch"));
  auto batcher = TaskBatcher::create(queue);
  std::vector<std::string> ran;
  batcher->add([&] {
    ran.push_back("first");
    batcher->add([&] { ran.push_back("later"); });
  });
  batcher->add([&] { ran.push_back("second"); });
  EXPECT_TRUE(queue->runOne());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(queue->runOne());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "later"}));
}

}  // namespace
}  // namespace zol
