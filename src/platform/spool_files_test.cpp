/*
 * Checks the spool files on a real file system: reading back at chosen offsets, the choice of
 * directory, and the message when a file cannot be made or grown. The first test looks at the
 * directory while its files are still open, so finding it empty shows they have no names. The size
 * limit is set in a forked child, which reports through its exit status.
 */
#include "platform/spool_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

bool empty_directory(const std::string& path) { return std::filesystem::is_empty(path); }

TEST(TempSpoolFiles, AFileHasNoNameInItsDirectoryAndReadsBackWhatWasAppended) {
  TempDir dir;
  TempSpoolFiles files(dir.path().c_str());
  std::string error;
  std::unique_ptr<SpoolFile> a = files.make(&error);
  std::unique_ptr<SpoolFile> b = files.make(&error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_TRUE(empty_directory(dir.path()));
  ASSERT_TRUE(a->append("hello, ", &error)) << error;
  ASSERT_TRUE(b->append("other", &error)) << error;
  char buf[32];
  EXPECT_EQ(a->read(0, buf, 5, &error), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  ASSERT_TRUE(a->append("world", &error)) << error;  // appended after a read, at the end
  // "hello, " is 7 bytes, so "world" fills offsets 7 to 11; a read at 12 starts at the end and
  // gives 0, not an error.
  EXPECT_EQ(a->read(7, buf, sizeof buf, &error), 5);  // fewer at the end
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(a->read(12, buf, sizeof buf, &error), 0);
  EXPECT_EQ(b->read(0, buf, sizeof buf, &error), 5);
  EXPECT_TRUE(empty_directory(dir.path()));
}

TEST(TempSpoolFiles, TheDirectoryIsTMPDIROrElseTmp) {
  EXPECT_EQ(TempSpoolFiles(nullptr).directory(), "/tmp");
  EXPECT_EQ(TempSpoolFiles("").directory(), "/tmp");
  EXPECT_EQ(TempSpoolFiles("/var/tmp").directory(), "/var/tmp");
}

TEST(TempSpoolFiles, ADirectoryThatCannotTakeAFileSaysWhy) {
  TempDir dir;
  std::string error;
  EXPECT_EQ(TempSpoolFiles(dir.file("missing").c_str()).make(&error), nullptr);
  EXPECT_EQ(error, dir.file("missing") + ": No such file or directory");

  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // only the directory inside is locked
  // Mode 0555 lets the directory be entered but not written. Root passes over such bits, hence the
  // unprivileged attempt.
  ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0555), 0);
  const std::string answer = as_unprivileged([&] {
    std::string e;
    return TempSpoolFiles(dir.file("locked").c_str()).make(&e) ? std::string("made") : e;
  });
  EXPECT_EQ(answer, dir.file("locked") + ": Permission denied");
  EXPECT_TRUE(empty_directory(dir.file("locked")));
}

TEST(TempSpoolFiles, AFullDiskFailsTheAppendAndSaysWhy) {
  TempDir dir;
  // A file size limit stands in for the full disk, in a child of its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Left at its default, SIGXFSZ would end the child before the append could return its error.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    std::unique_ptr<SpoolFile> f = TempSpoolFiles(dir.path().c_str()).make(&error);
    if (!f) _exit(2);
    // 900 bytes fit under the limit of 1000; 200 more would make 1100, so the second append has to
    // fail. Status 4 means it passed, 5 that the message was wrong.
    if (!f->append(std::string(900, 'x'), &error)) _exit(3);
    const bool appended = f->append(std::string(200, 'y'), &error);
    _exit(appended ? 4 : error == dir.path() + ": File too large" ? 0 : 5);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(empty_directory(dir.path()));
}

}  // namespace
