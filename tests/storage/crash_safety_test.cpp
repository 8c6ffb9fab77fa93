// A writer process killed at any point of its batches, checkpoints or the replay of
// a journal an earlier kill left must leave a store that reloads to the state after
// its last acknowledged batch, or after the one it was writing: never a torn batch,
// never a lost one.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "storage/key_value_storage.h"
#include "storage/store_process_state.h"
#include "tests/storage/crash_values.h"

namespace zol::storage::testing {
namespace {

namespace stdfs = std::filesystem;

using StoreState = std::map<std::string, std::string>;

// Where the writer is killed: before step firstStep, firstStep + stride, ... in
// successive rounds, each starting from what the previous kill left behind.
struct KillPlan {
  const char* name;
  int keys;
  long firstStep;
  long stride;
  int rounds;
  std::size_t checkpointBytes;
};

// Runs the writer, which kills itself right before its `step`th file-system step
// (a write, flush, truncation, rename or deletion), and waits for it to die.
// Returns how many batches it had acknowledged.
long runWriterUntilKilled(const stdfs::path& dataDirectory, const stdfs::path& report, long firstGeneration,
                          const KillPlan& plan, long step) {
  const std::string generation = std::to_string(firstGeneration);
  const std::string keyCount = std::to_string(plan.keys);
  const std::string kill = std::to_string(step);
  const std::string checkpoint = std::to_string(plan.checkpointBytes);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    ::execl(STORE_CRASH_WRITER, STORE_CRASH_WRITER, dataDirectory.c_str(), generation.c_str(), keyCount.c_str(),
            kill.c_str(), report.c_str(), checkpoint.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;
  return static_cast<long>(stdfs::file_size(report));
}

// What the writer's first `batches` batches make of `state`: it alternates writing
// every key of a generation that has a length with removing those that have none.
StoreState afterBatches(StoreState state, long firstGeneration, int keys, long batches) {
  for (long batch = 0; batch < batches; ++batch) {
    const long generation = firstGeneration + batch / 2;
    for (int index = 0; index < keys; ++index) {
      const std::string key = crashKey(index);
      const std::size_t length = crashValueLength(index, generation);
      if (batch % 2 == 0 && length > 0) state[key] = crashValue(key, generation, length);
      if (batch % 2 == 1 && length == 0) state.erase(key);
    }
  }
  return state;
}

// Loads a copy of the directory, so that a journal the kill left is replayed by the
// next writer (and killed there too), not by this check.
StoreState reloadCopy(const stdfs::path& dataDirectory, const stdfs::path& copy) {
  stdfs::remove_all(copy);
  if (stdfs::exists(dataDirectory)) stdfs::copy(dataDirectory, copy, stdfs::copy_options::recursive);
  StoreProcessState::shared().resetForTesting();  // nothing cached from earlier rounds
  KeyValueStorage storage(copy, true, StoreProcessState::shared());
  ValueList listed = storage.listKeys();
  EXPECT_TRUE(listed.at(0).is_null()) << listed[0].dump();
  ValueList read = storage.readEntries(listed.at(1));
  EXPECT_TRUE(read.at(0).is_null()) << read[0].dump();
  StoreState state;
  for (const Value& entry : read.at(1)) {
    const std::string key = entry[0].get<std::string>();
    EXPECT_TRUE(entry[1].is_string()) << key << " names a missing value file";
    if (entry[1].is_string()) state[key] = entry[1].get<std::string>();
  }
  return state;
}

std::string describe(const StoreState& state) {
  std::string text;
  for (const auto& [key, value] : state) text += key + "=" + value.substr(0, value.find('|', key.size() + 1)) + " ";
  return text;
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  // A kill leaves the page cache intact, so memory-backed files show the same
  // ordering faults as a disk, without the cost of every fsync.
  CrashSafetyTest() {
    std::string pattern = stdfs::is_directory("/dev/shm") ? "/dev/shm/zol-crash-XXXXXX" : "/tmp/zol-crash-XXXXXX";
    root_ = ::mkdtemp(pattern.data());
  }
  ~CrashSafetyTest() override {
    StoreProcessState::shared().resetForTesting();
    stdfs::remove_all(root_);
  }
  stdfs::path root_;
};

class CrashSafetyPlanTest : public CrashSafetyTest, public ::testing::WithParamInterface<KillPlan> {};

TEST_P(CrashSafetyPlanTest, KilledWriterLeavesTheStateOfAnAcknowledgedBatchOrOfTheNextOne) {
  const KillPlan& plan = GetParam();
  const stdfs::path dataDirectory = root_ / "KeyValueStore_V1";
  StoreState state;  // what the previous round left
  long acknowledgedInAll = 0;
  int roundsWithNewState = 0;
  for (int round = 0; round < plan.rounds; ++round) {
    const long firstGeneration = round * 100;
    const long acknowledged =
        runWriterUntilKilled(dataDirectory, root_ / "report", firstGeneration, plan, plan.firstStep + round * plan.stride);
    if (HasFailure()) return;
    acknowledgedInAll += acknowledged;

    const StoreState reloaded = reloadCopy(dataDirectory, root_ / "check");
    const StoreState answered = afterBatches(state, firstGeneration, plan.keys, acknowledged);
    const StoreState next = afterBatches(state, firstGeneration, plan.keys, acknowledged + 1);
    ASSERT_TRUE(reloaded == answered || reloaded == next)
        << "round " << round << " after " << acknowledged << " acknowledged batches\nreloaded: " << describe(reloaded)
        << "\nexpected: " << describe(answered) << "\nor: " << describe(next);
    if (reloaded != state) ++roundsWithNewState;
    state = reloaded;
  }
  EXPECT_GT(acknowledgedInAll, 0);
  EXPECT_GT(roundsWithNewState, plan.rounds / 4);
}

// A generation of 24 keys takes well under 100 steps, so the small plans stop the
// writer at every step of a few generations, and at every step of replaying what the
// previous kill left; the checkpoint plan flushes and removes the journal every few
// batches, so its steps are among them. The last plan spreads kills over large batches.
INSTANTIATE_TEST_SUITE_P(
    Plans, CrashSafetyPlanTest,
    ::testing::Values(KillPlan{"EveryStepOfSmallBatches", 24, 1, 1, 200, KeyValueStorage::kCheckpointBytes},
                      KillPlan{"EveryStepWithCheckpoints", 24, 1, 1, 200, 40'000},
                      KillPlan{"SpreadOverLargeBatches", 400, 150, 61, 40, KeyValueStorage::kCheckpointBytes}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::storage::testing
