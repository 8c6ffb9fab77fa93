// A writer process killed at any point of large batches must leave a
// manifest that parses and whose every key reads back whole.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "storage/key_value_storage.h"
#include "storage/manifest.h"
#include "storage/store_process_state.h"
#include "tests/storage/crash_values.h"

namespace zol::storage::testing {
namespace {

namespace stdfs = std::filesystem;

// Runs the writer, which kills itself right before its `step`th file-system commit
// step (a rename or a deletion), and waits for it to die.
void runWriterUntilKilled(const stdfs::path& dataDirectory, long firstGeneration, int keys, long step) {
  const std::string generation = std::to_string(firstGeneration);
  const std::string keyCount = std::to_string(keys);
  const std::string kill = std::to_string(step);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(STORE_CRASH_WRITER, STORE_CRASH_WRITER, dataDirectory.c_str(), generation.c_str(), keyCount.c_str(), kill.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;
}

std::string readText(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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

// Where the writer is killed: before step firstStep, firstStep + stride, ... in
// successive rounds, each starting from what the previous kill left behind.
struct KillPlan {
  const char* name;
  int keys;
  long firstStep;
  long stride;
  int rounds;
};

class CrashSafetyPlanTest : public CrashSafetyTest, public ::testing::WithParamInterface<KillPlan> {};

TEST_P(CrashSafetyPlanTest, KilledWriterLeavesAWholeManifestNamingOnlyWholeValues) {
  const KillPlan& plan = GetParam();
  const stdfs::path dataDirectory = root_ / "KeyValueStore_V1";
  int verifiedRounds = 0;
  for (int round = 0; round < plan.rounds; ++round) {
    runWriterUntilKilled(dataDirectory, round * 100, plan.keys, plan.firstStep + round * plan.stride);
    if (HasFatalFailure()) return;

    if (!stdfs::exists(dataDirectory / "manifest.json")) {
      ASSERT_EQ(verifiedRounds, 0) << "round " << round << ": the manifest is gone";
      continue;  // killed before the first batch was committed
    }
    ++verifiedRounds;
    auto manifest = Manifest::parse(readText(dataDirectory / "manifest.json"));
    ASSERT_TRUE(manifest) << "round " << round << ": torn manifest";
    ASSERT_FALSE(manifest->empty());

    StoreProcessState::shared().resetForTesting();  // nothing cached from earlier rounds
    KeyValueStorage storage(dataDirectory, true, StoreProcessState::shared());
    Value keys = Value::array();
    for (const auto& [key, member] : manifest->members()) keys.push_back(key);
    ValueList read = storage.readEntries(keys);
    EXPECT_TRUE(read.at(0).is_null()) << "round " << round << ": " << read[0].dump();
    for (const Value& entry : read.at(1)) {
      const std::string key = entry[0].get<std::string>();
      ASSERT_TRUE(entry[1].is_string()) << "round " << round << ": " << key << " names a missing value file";
      EXPECT_TRUE(isWholeCrashValue(key, entry[1].get<std::string>())) << "round " << round << ": " << key;
    }
  }
  EXPECT_GT(verifiedRounds, plan.rounds / 2);
}

// A generation of 24 keys takes well under 100 steps, so the first plan stops the
// writer at every step of a few generations; the second spreads kills over large ones.
INSTANTIATE_TEST_SUITE_P(Plans, CrashSafetyPlanTest,
                         ::testing::Values(KillPlan{"EveryStepOfSmallBatches", 24, 1, 1, 200},
                                           KillPlan{"SpreadOverLargeBatches", 400, 150, 61, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::storage::testing
