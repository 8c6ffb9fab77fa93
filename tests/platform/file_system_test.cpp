/*
 * Exercises the file helpers on a real directory: atomic writes, reads, removal, tree copies,
 * modification dates and the backup exclusion mark. Each test works inside its own temporary
 * directory, so no file passes from one test to another. The failure tests provoke real system
 * errors with a file-size limit, directory permissions and missing paths, then compare the errno
 * value carried in the result. Two of them change the process or the directory and must undo that
 * before their first assertion about the outcome.
 */
#include "platform/foundation/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>

#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  // Files in the directory other than the ones named (leftover temporary files).
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
  TemporaryDirectory dir_;
};

TEST_F(FileSystemTest, AtomicWriteCreatesAndReplacesWithoutLeavingTemporaryFiles) {
  const auto path = dir_.path() / "data.json";
  ASSERT_TRUE(fs::writeFileAtomically(path, "old"));
  ASSERT_TRUE(fs::writeFileAtomically(path, std::string(100000, 'n')));
  EXPECT_EQ(fs::readFile(path).value(), std::string(100000, 'n'));
  EXPECT_EQ(entries(), (std::vector<std::string>{"data.json"}));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Group read (0040) is a bit that a 0600 file lacks, so its presence shows that the mode was
  // widened.
  EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "the temporary file's 0600 mode leaked into the result";
}

TEST_F(FileSystemTest, FailedAtomicWriteKeepsTheOldContentAndCleansUp) {
  const auto path = dir_.path() / "data.json";
  ASSERT_TRUE(fs::writeFileAtomically(path, "old"));
  // A file-size limit makes the write fail halfway, even for root.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return EFBIG
  // instead.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = previous;
  // Lowers the soft limit alone; the hard limit stays, so the old value can be set again without
  // privileges. With 4096 allowed, the 100000-byte write cannot complete.
  tight.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  // The result is kept and the limit and handler are put back before it is examined. An ASSERT
  // returns at once, and would otherwise leave the limit in force for later tests in this process.
  auto result = fs::writeFileAtomically(path, std::string(100000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().domain, "posix");
  EXPECT_EQ(result.error().code, EFBIG);
  EXPECT_EQ(fs::readFile(path).value(), "old");
  EXPECT_EQ(entries(), (std::vector<std::string>{"data.json"}));
}

TEST_F(FileSystemTest, AtomicWriteIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
  const auto path = dir_.path() / "data.json";
  ASSERT_TRUE(fs::writeFileAtomically(path, "old"));
  // Without the write bit no entry can be created or renamed here, yet data.json can still be
  // looked up. Its own mode is unchanged, so the refusal comes from the directory and not from the
  // file.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto result = fs::writeFileAtomically(path, "new");
  // Restored before the assertions, so that an early return does not leave a directory whose
  // contents cannot be deleted.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, EACCES);
  EXPECT_EQ(fs::readFile(path).value(), "old");
}

TEST_F(FileSystemTest, MissingItemsReportEnoent) {
  const auto missing = dir_.path() / "missing";
  EXPECT_EQ(fs::readFile(missing).error().code, ENOENT);
  EXPECT_EQ(fs::removeItem(missing).error().code, ENOENT);
  // Here the parent is what is missing: the write does not create directories on its way.
  EXPECT_EQ(fs::writeFileAtomically(missing / "file", "x").error().code, ENOENT);
  EXPECT_EQ(fs::copyTree(missing, dir_.path() / "copy").error().code, ENOENT);
  EXPECT_EQ(fs::isExcludedFromBackup(missing).error().code, ENOENT);
  // These two carry no error code to compare: a missing item gives an empty date and a plain
  // false.
  EXPECT_FALSE(fs::modificationDate(missing));
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FileSystemTest, CopyTreeCopiesNestedFilesAndNeedsTheTargetParent) {
  const auto source = dir_.path() / "source";
  ASSERT_TRUE(fs::createDirectories(source / "nested"));
  ASSERT_TRUE(fs::writeFileAtomically(source / "nested" / "a.txt", "a"));
  ASSERT_TRUE(fs::writeFileAtomically(source / "b.txt", "b"));

  ASSERT_TRUE(fs::copyTree(source, dir_.path() / "copy"));
  EXPECT_EQ(fs::readFile(dir_.path() / "copy" / "nested" / "a.txt").value(), "a");
  EXPECT_EQ(fs::readFile(dir_.path() / "copy" / "b.txt").value(), "b");
  EXPECT_EQ(fs::copyTree(source, dir_.path() / "no-parent" / "copy").error().code, ENOENT);
  // Relies on the first copy having made this target. An existing directory is refused, not merged
  // into.
  EXPECT_EQ(fs::copyTree(source, dir_.path() / "copy").error().code, EEXIST);

  ASSERT_TRUE(fs::removeItem(source));
  EXPECT_FALSE(fs::exists(source));
  // The copy outlives its source, so it does not depend on the removed tree.
  EXPECT_TRUE(fs::isDirectory(dir_.path() / "copy"));
}

TEST_F(FileSystemTest, ModificationDateFollowsWrites) {
  const auto path = dir_.path() / "dated";
  ASSERT_TRUE(fs::writeFileAtomically(path, "x"));
  // Two hours back is far more than any timestamp granularity, so the second write is sure to look
  // newer.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  std::filesystem::last_write_time(path, old);
  EXPECT_EQ(fs::modificationDate(path), old);
  ASSERT_TRUE(fs::writeFileAtomically(path, "y"));
  EXPECT_GT(fs::modificationDate(path).value(), old);
}

TEST_F(FileSystemTest, BackupExclusionCanBeSetAndClearedOnFilesAndDirectories) {
  const auto file = dir_.path() / "file";
  const auto directory = dir_.path() / "directory";
  ASSERT_TRUE(fs::writeFileAtomically(file, "x"));
  ASSERT_TRUE(fs::createDirectories(directory));
  for (const auto& path : {file, directory}) {
    // An item that was never marked answers false, unlike a missing one, which reports ENOENT.
    EXPECT_FALSE(fs::isExcludedFromBackup(path).value());
    ASSERT_TRUE(fs::setExcludedFromBackup(path, true));
    EXPECT_TRUE(fs::isExcludedFromBackup(path).value());
    ASSERT_TRUE(fs::setExcludedFromBackup(path, false));
    EXPECT_FALSE(fs::isExcludedFromBackup(path).value());
    EXPECT_TRUE(fs::setExcludedFromBackup(path, false)) << "clearing twice is not an error";
  }
}

}  // namespace
}  // namespace zol
