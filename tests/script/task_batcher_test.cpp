// Batching keeps order and runs each task once, with one post per waiting batch;
// a hand-off scope holds a thread's tasks back and hands them over together.

#include <gtest/gtest.h>

#include "platform/script/task_batcher.h"
#include "platform/testing/manual_dispatch.h"

namespace zol {
namespace {

// Runs TaskBatcher against a manual queue, so that a test decides when posted work runs and can
// look at the state in between. Plain adds and addAll gather in the batch that is still waiting,
// and one post on the queue runs that whole batch. The later tests open a HandOffScope, under
// which the first task still goes out at once while the following ones stay with the scope until
// it ends, holds enough of them or finds them overdue.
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

TEST(TaskBatcherTest, ChecksThatATaskAddedDuringABatchRunsInTheNextOne) {
  ManualDispatch dispatch;
  auto queue = std::static_pointer_cast<ManualTaskRunner>(dispatch.createSerialQueue("batch"));
  auto batcher = TaskBatcher::create(queue);
  std::vector<std::string> ran;
  batcher->add([&] {
    ran.push_back("first");
    batcher->add([&] { ran.push_back("later"); });
  });
  // Added before the queue has run, so it joins the waiting batch: one runOne() runs both "first"
  // and "second", while "later", added from inside that batch, needs a post of its own.
  batcher->add([&] { ran.push_back("second"); });
  EXPECT_TRUE(queue->runOne());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(queue->runOne());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "later"}));
}

TEST(TaskBatcherTest, ChecksThatAddAllJoinsTheWaitingBatchInOrderAndEmptiesItsList) {
  ManualDispatch dispatch;
  auto queue = std::static_pointer_cast<ManualTaskRunner>(dispatch.createSerialQueue("batch"));
  auto batcher = TaskBatcher::create(queue);
  std::vector<int> ran;
  batcher->add([&] { ran.push_back(0); });
  std::vector<Task> more;
  for (int index = 1; index < 4; ++index) more.push_back([&, index] { ran.push_back(index); });
  batcher->addAll(more);
  EXPECT_TRUE(more.empty());
  EXPECT_EQ(queue->pendingTasks(), 1u);
  queue->runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

TEST(TaskBatcherTest, ChecksThatAHandOffScopeHoldsItsThreadsTasksAfterTheFirstUntilItEndsOrHasEnough) {
  ManualDispatch dispatch;
  auto queue = std::static_pointer_cast<ManualTaskRunner>(dispatch.createSerialQueue("batch"));
  auto held = TaskBatcher::create(queue);
  auto other = TaskBatcher::create(queue);
  std::vector<std::string> ran;
  {
    TaskBatcher::HandOffScope scope(held);
    TaskBatcher::HandOffScope inner(nullptr);  // holds nothing, and hides nothing
    held->add([&] { ran.push_back("first"); });
    held->add([&] { ran.push_back("held 1"); });
    other->add([&] { ran.push_back("other"); });
    held->add([&] { ran.push_back("held 2"); });
    queue->runUntilIdle();
    // The scope is still open, so both held tasks are missing even though the queue is idle; the
    // other batcher is not affected by a scope on this one.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "other"}));
  }
  queue->runUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "other", "held 1", "held 2"}));

  int count = 0;
  TaskBatcher::HandOffScope scope(held);
  // The <= adds one task more than kItemsPerHandOff: the first goes straight out and the rest
  // exactly fill the hold. The scope stays open past the check, so only the full hold can have
  // released them.
  for (std::size_t index = 0; index <= TaskBatcher::kItemsPerHandOff; ++index) held->add([&] { ++count; });
  queue->runUntilIdle();
  EXPECT_EQ(count, static_cast<int>(TaskBatcher::kItemsPerHandOff) + 1);
}

TEST(TaskBatcherTest, ChecksThatAHandOffScopeHandsOverWhatHasWaitedTooLong) {
  ManualDispatch dispatch;
  auto queue = std::static_pointer_cast<ManualTaskRunner>(dispatch.createSerialQueue("batch"));
  auto batcher = TaskBatcher::create(queue);
  std::vector<int> ran;
  TaskBatcher::HandOffScope scope(batcher);
  for (int index = 0; index < 3; ++index) batcher->add([&, index] { ran.push_back(index); });
  // No time has passed on the manual clock, so this call releases nothing and only task 0 runs.
  scope.handOffIfOverdue();
  queue->runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0}));
  // Waiting exactly kLongestHold already counts as overdue.
  dispatch.manualClock().advance(TaskBatcher::kLongestHold);
  scope.handOffIfOverdue();
  queue->runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace zol
