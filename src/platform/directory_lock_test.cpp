// One program per data directory: the second lock is refused and names the
// holder; the lock goes with its holder.
#include "platform/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

TEST(DirectoryLock, ASecondHolderIsRefusedWithTheFirstOnesProcessId) {
  TempDir dir;
  DirectoryLock first;
  std::string error;
  ASSERT_TRUE(first.acquire(dir.path(), &error)) << error;

  // Another process, as a second copy of the program would be.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DirectoryLock second;
    std::string e;
    // Asked for as the program asks, by ".", and named by its full path.
    if (chdir(dir.path().c_str()) != 0) _exit(2);
    const bool refused = !second.acquire(".", &e);
    const bool named =
        e.find("the data files in " + std::filesystem::canonical(dir.path()).string() +
               " are in use by another copy of the program") != std::string::npos &&
        e.find("(process " + std::to_string(getppid()) + ")") != std::string::npos;
    _exit(refused && named ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second lock was not refused plainly";
}

TEST(DirectoryLock, TheLockGoesWithItsHolder) {
  TempDir dir;
  std::string error;
  {
    DirectoryLock first;
    ASSERT_TRUE(first.acquire(dir.path(), &error)) << error;
  }
  DirectoryLock again;
  EXPECT_TRUE(again.acquire(dir.path(), &error)) << error;
}

TEST(DirectoryLock, AMissingDirectoryIsNamed) {
  DirectoryLock lock;
  std::string error;
  EXPECT_FALSE(lock.acquire("/nonexistent/quorvesta", &error));
  EXPECT_NE(error.find("/nonexistent/quorvesta"), std::string::npos) << error;
}

}  // namespace
