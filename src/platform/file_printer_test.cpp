#include "platform/file_printer.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/pdf_printer.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

// One whole run; false with the first error.
bool run(Printer& p, std::string_view bytes, std::string* error) {
  return p.begin(error) && p.write(bytes, error) && p.end(error);
}

TEST(FilePrinter, AppendsEachRunWithCodePage437AsUtf8AndControlBytesAsGiven) {
  TempDir dir;
  FilePrinter p(dir.file("QVPRINT.TXT"));
  std::string error;
  ASSERT_TRUE(run(p, "\n\n\rA\x81\xC9\x01\n\r\r", &error)) << error;
  ASSERT_TRUE(run(p, "B\n\r", &error)) << error;
  EXPECT_EQ(slurp(dir.file("QVPRINT.TXT")), "\n\n\rA\xC3\xBC\xE2\x95\x94\x01\n\r\rB\n\r");
}

TEST(FilePrinter, SettingChoosesThePrinter) {
  struct Case {
    const char* setting;
    const char* file;     // FilePrinter path, or nullptr
    const char* command;  // CommandPrinter command, or nullptr
    const char* pdf;      // PdfPrinter path, or nullptr
  };
  const Case cases[] = {
      {nullptr, "QVPRINT.TXT", nullptr, nullptr},
      {"", "QVPRINT.TXT", nullptr, nullptr},
      {"/dev/lp0", "/dev/lp0", nullptr, nullptr},
      {"out/report.txt", "out/report.txt", nullptr, nullptr},
      {"|lp", nullptr, "lp", nullptr},
      {"|lp -d office", nullptr, "lp -d office", nullptr},
      {"|lp costs.pdf", nullptr, "lp costs.pdf", nullptr},
      {"out/costs.pdf", nullptr, nullptr, "out/costs.pdf"},
      {"COSTS.PDF", nullptr, nullptr, "COSTS.PDF"},
      {"costs.pdf.txt", "costs.pdf.txt", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    std::unique_ptr<Printer> p = make_printer(c.setting, nullptr);
    auto* file = dynamic_cast<FilePrinter*>(p.get());
    auto* command = dynamic_cast<CommandPrinter*>(p.get());
    auto* pdf = dynamic_cast<PdfPrinter*>(p.get());
    // What the status line names after a report: as the setting gives it
    // (a PDF printer names the file each run writes, below).
    if (c.file) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->path(), c.file);
      EXPECT_EQ(p->destination(), c.file);
    } else if (c.command) {
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->command(), c.command);
      EXPECT_EQ(p->destination(), "|" + std::string(c.command));
    } else {
      ASSERT_NE(pdf, nullptr);
      EXPECT_EQ(pdf->path(), c.pdf);
      EXPECT_EQ(p->destination(), c.pdf);
    }
  }
}

TEST(FilePrinter, FaultsAreReportedWithThePathAndTheReason) {
  TempDir dir;
  std::string error;
  FilePrinter missing_dir(dir.file("no/such/dir/QVPRINT.TXT"));
  EXPECT_FALSE(missing_dir.begin(&error));
  EXPECT_NE(error.find("no/such/dir/QVPRINT.TXT: No such file or directory"), std::string::npos) << error;

  // A data file is never printed into, whatever the setting says.
  const std::string data_file = dir.file("QVMASTER.DAT");
  const std::string database = std::string("SQLite format 3", 16) + std::string(84, 'x');
  spit(data_file, database);
  FilePrinter into_data(data_file);
  EXPECT_FALSE(into_data.begin(&error));
  EXPECT_EQ(error, data_file + ": a data file, not a print file");
  EXPECT_FALSE(into_data.write("page\n\r", &error));
  EXPECT_EQ(slurp(data_file), database);

  FilePrinter full("/dev/full");
  ASSERT_TRUE(full.begin(&error)) << error;
  EXPECT_FALSE(full.write("page\n\r", &error));
  EXPECT_EQ(error, "/dev/full: No space left on device");
  EXPECT_TRUE(full.end(&error)) << error;
}

// A disk that fills up part way through a block: the block is taken back
// whole, so that retrying it cannot print its first part twice.
TEST(FilePrinter, BlockThatFailsPartWayIsTakenBack) {
  TempDir dir;
  const std::string path = dir.file("QVPRINT.TXT");
  spit(path, std::string(90, 'x'));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    FilePrinter p(path);
    std::string error;
    if (!p.begin(&error)) _exit(2);
    const bool wrote = p.write(std::string(50, 'y'), &error);
    _exit(wrote ? 3 : (error.find("File too large") != std::string::npos ? 0 : 4));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(path), std::string(90, 'x'));
}

TEST(CommandPrinter, CommandReadsTheWholeRunAndItsOwnOutputIsKeptOffTheScreen) {
  TempDir dir;
  CommandPrinter p("echo request id is lp-1; cat > " + dir.file("out"));
  std::string error;
  ASSERT_TRUE(p.begin(&error)) << error;
  ASSERT_TRUE(p.write("\n\n\rCOST\xB0\n\r", &error)) << error;
  ASSERT_TRUE(p.write("\r", &error)) << error;
  testing::internal::CaptureStdout();
  const bool ended = p.end(&error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(ended) << error;
  EXPECT_EQ(slurp(dir.file("out")), "\n\n\rCOST\xE2\x96\x91\n\r\r");
}

TEST(CommandPrinter, FailedCommandCanBeRunAgainOnTheSameRun) {
  TempDir dir;
  // Fails the first time (printer busy), prints the second time.
  const std::string marker = dir.file("tried");
  CommandPrinter p("if [ ! -e " + marker + " ]; then touch " + marker + "; echo printer busy >&2; exit 3; fi; cat > " +
                   dir.file("out"));
  std::string error;
  ASSERT_TRUE(p.begin(&error));
  ASSERT_TRUE(p.write("PAGE\n\r\r", &error));
  EXPECT_FALSE(p.end(&error));
  EXPECT_NE(error.find("exited with status 3: printer busy"), std::string::npos) << error;
  ASSERT_TRUE(p.end(&error)) << error;
  EXPECT_EQ(slurp(dir.file("out")), "PAGE\n\r\r");
}

TEST(CommandPrinter, CommandThatCannotRunOrIsMissingIsAFault) {
  std::string error;
  CommandPrinter missing("no-such-printer-command-here");
  ASSERT_TRUE(missing.begin(&error));
  EXPECT_FALSE(missing.end(&error));
  EXPECT_NE(error.find("exited with status 127"), std::string::npos) << error;

  CommandPrinter killed("kill -9 $$");
  ASSERT_TRUE(killed.begin(&error));
  EXPECT_FALSE(killed.end(&error));
  EXPECT_NE(error.find("ended by signal 9"), std::string::npos) << error;

  CommandPrinter empty(" ");
  EXPECT_FALSE(empty.begin(&error));
  EXPECT_EQ(error, "no printer command after \"|\"");
}

using std::chrono::milliseconds;

// A report of `n` bytes that differ along its length, so that a part sent
// twice or left out shows.
std::string numbered(std::size_t n) {
  std::string out;
  for (int i = 0; out.size() < n; ++i) out += std::to_string(i) + "\n\r";
  out.resize(n);
  return out;
}

// Everything a reader gets until the writer closes.
std::string read_to_end(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return out;
    }
  }
}

TEST(FilePrinter, NamedPipeWithNoReaderIsAFaultAtOnceAndRetryFindsTheReader) {
  TempDir dir;
  const std::string fifo = dir.file("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FilePrinter p(fifo);
  std::string error;
  EXPECT_FALSE(p.begin(&error));
  EXPECT_EQ(error, fifo + ": a named pipe that no program is reading");

  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(p.begin(&error)) << error;
  ASSERT_TRUE(p.write("PAGE\n\r", &error)) << error;
  ASSERT_TRUE(p.end(&error)) << error;
  EXPECT_EQ(read_to_end(reader), "PAGE\n\r");

  // The reader goes away in the middle of a run: the write fails, and the
  // program is not ended by SIGPIPE.
  ASSERT_TRUE(p.begin(&error)) << error;
  close(reader);
  EXPECT_FALSE(p.write("PAGE\n\r", &error));
  EXPECT_EQ(error, fifo + ": Broken pipe");
  EXPECT_TRUE(p.end(&error)) << error;
}

// A reader that stops reading: the printer takes what the pipe holds, waits
// the stall time, and fails; once reading goes on, Retry sends the rest of
// the block and nothing of it twice.
TEST(FilePrinter, ReaderThatStopsIsAFaultAndRetryGoesOnWhereItStopped) {
  TempDir dir;
  const std::string fifo = dir.file("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  FilePrinter p(fifo, milliseconds(200));
  std::string error;
  ASSERT_TRUE(p.begin(&error)) << error;
  const std::string block = numbered(4 * 65536);
  EXPECT_FALSE(p.write(block, &error));
  EXPECT_EQ(error, fifo + ": took nothing for 200 ms");

  fcntl(reader, F_SETFL, 0);
  std::string got;
  std::thread reading([&] { got = read_to_end(reader); });
  const bool retried = p.write(block, &error);
  const bool ended = p.end(&error);
  reading.join();
  close(reader);
  EXPECT_TRUE(retried) << error;
  EXPECT_TRUE(ended) << error;
  EXPECT_EQ(got.size(), block.size());
  EXPECT_TRUE(got == block);
}

// The processes of a process group that are still running (zombies, which
// only wait to be reaped, are not).
int running_in_group(pid_t group) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* e = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...; comm may hold blanks and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == group && state != 'Z') ++count;
  }
  closedir(proc);
  return count;
}

TEST(CommandPrinter, CommandThatNeitherReadsNorEndsIsAFaultAndIsStoppedWithItsGroup) {
  struct Case {
    const char* command;
    const char* fault;
  };
  const Case cases[] = {
      {"sleep 600 & sleep 601", "\"sleep 600 & sleep 601\" has read nothing of the report for 200 ms"},
      {"dd bs=10 count=1 of=/dev/null 2>/dev/null; sleep 600",
       "\"dd bs=10 count=1 of=/dev/null 2>/dev/null; sleep 600\" has read no more of the report for 200 ms"},
      {"cat > /dev/null; sleep 600", "\"cat > /dev/null; sleep 600\" has not ended 200 ms after reading the report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    pid_t group = 0;
    {
      CommandPrinter p(c.command, milliseconds(200));
      std::string error;
      ASSERT_TRUE(p.begin(&error)) << error;
      ASSERT_TRUE(p.write(numbered(100000), &error)) << error;
      EXPECT_FALSE(p.end(&error));
      EXPECT_EQ(error, c.fault);
      group = p.running();
      ASSERT_GT(group, 0);
      // Still running while the prompt is up; Retry waits for the same one.
      EXPECT_GE(running_in_group(group), 1);
      EXPECT_FALSE(p.end(&error));
      EXPECT_EQ(p.running(), group);
      // The next run stops it, with everything its shell started.
      ASSERT_TRUE(p.begin(&error)) << error;
      EXPECT_EQ(p.running(), 0);
      EXPECT_EQ(running_in_group(group), 0);
    }
  }
  // The printer's end stops it too.
  pid_t group = 0;
  {
    CommandPrinter p("sleep 600", milliseconds(200));
    std::string error;
    ASSERT_TRUE(p.begin(&error)) << error;
    EXPECT_FALSE(p.end(&error));
    group = p.running();
    ASSERT_GT(group, 0);
  }
  EXPECT_EQ(running_in_group(group), 0);
}

TEST(CommandPrinter, CommandThatReadsSlowlyButSteadilyIsWaitedFor) {
  TempDir dir;
  // A line every 50 ms, far longer in all than the 200 ms it may take nothing.
  CommandPrinter p("while read -r line; do sleep 0.05; echo \"$line\"; done > " + dir.file("out"),
                   milliseconds(200));
  std::string error;
  ASSERT_TRUE(p.begin(&error)) << error;
  std::string report;
  for (int i = 0; i < 12; ++i) report += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(p.write(report, &error)) << error;
  EXPECT_TRUE(p.end(&error)) << error;
  EXPECT_EQ(slurp(dir.file("out")), report);
}

TEST(CommandPrinter, CommandGetsNoDescriptorOfTheProgramsButItsInputAndOutput) {
  TempDir dir;
  // Held open without close-on-exec, as a descriptor the program inherited
  // would be.
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  const int held = dup2(null, 47);
  close(null);
  ASSERT_EQ(held, 47);
  CommandPrinter p("ls /proc/$$/fd > " + dir.file("fds"));
  std::string error;
  ASSERT_TRUE(p.begin(&error)) << error;
  ASSERT_TRUE(p.end(&error)) << error;
  close(held);
  std::istringstream fds(slurp(dir.file("fds")));
  std::vector<std::string> seen;
  for (std::string fd; fds >> fd;) seen.push_back(fd);
  for (const char* fd : {"0", "1", "2"}) EXPECT_NE(std::find(seen.begin(), seen.end(), fd), seen.end()) << fd;
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "47"), seen.end());
}

}  // namespace

namespace {

// TMPDIR as a case sets it, and back as it was.
class TmpdirSetting {
 public:
  explicit TmpdirSetting(const char* value) {
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    if (value == nullptr) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", value, 1);
    }
  }
  ~TmpdirSetting() {
    if (was_) {
      setenv("TMPDIR", was_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> was_;
};

}  // namespace

// The spool goes to TMPDIR, or /tmp when it is unset or empty; one that
// cannot hold it is a printer fault that says why, never a crash.
TEST(CommandPrinter, TheTemporaryDirectoryIsTakenFromTmpdirAndABadOneIsAFault) {
  TempDir dir;
  spit(dir.file("plain-file"), "x");
  struct Case {
    std::optional<std::string> tmpdir;
    const char* fault;  // null: the run prints
  };
  const Case cases[] = {
      {std::nullopt, nullptr},
      {"", nullptr},
      {dir.path(), nullptr},
      {dir.file("missing"), "cannot make a print spool in DIR/missing: No such file or directory"},
      {dir.file("plain-file"), "cannot make a print spool in DIR/plain-file: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("unset"));
    TmpdirSetting setting(c.tmpdir ? c.tmpdir->c_str() : nullptr);
    CommandPrinter p("cat > " + dir.file("out"));
    std::string error;
    const bool began = p.begin(&error);
    if (c.fault == nullptr) {
      ASSERT_TRUE(began) << error;
      ASSERT_TRUE(p.write("PAGE\n\r", &error)) << error;
      ASSERT_TRUE(p.end(&error)) << error;
      EXPECT_EQ(slurp(dir.file("out")), "PAGE\n\r");
    } else {
      EXPECT_FALSE(began);
      std::string expected = c.fault;
      expected.replace(expected.find("DIR"), 3, dir.path());
      EXPECT_EQ(error, expected);
    }
  }
  // Nothing is ever left in the temporary directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // out, plain-file
}

// A command that leaves something running when its shell ends: that goes
// with the next run and with the printer, never outlives them.
TEST(CommandPrinter, WhatTheCommandLeftRunningEndsWithTheNextRunAndThePrinter) {
  pid_t group = 0;
  {
    CommandPrinter p("sleep 777 & cat > /dev/null");
    std::string error;
    ASSERT_TRUE(p.begin(&error)) << error;
    ASSERT_TRUE(p.write("PAGE\n\r", &error)) << error;
    ASSERT_TRUE(p.end(&error)) << error;
    EXPECT_EQ(p.running(), 0);
    group = p.group();
    ASSERT_GT(group, 0);
    EXPECT_EQ(running_in_group(group), 1);  // the sleep
    ASSERT_TRUE(p.begin(&error)) << error;
    EXPECT_EQ(running_in_group(group), 0);
    ASSERT_TRUE(p.write("PAGE\n\r", &error)) << error;
    ASSERT_TRUE(p.end(&error)) << error;
    group = p.group();
    EXPECT_EQ(running_in_group(group), 1);
  }
  EXPECT_EQ(running_in_group(group), 0);
}

// However much a command writes, only its first line is kept, for the
// fault's reason; the rest is read and dropped as it comes, so the command
// never blocks on it and nothing of it reaches the disk.
TEST(CommandPrinter, AChattyCommandIsReadAndDroppedNotKept) {
  TempDir dir;
  TmpdirSetting setting(dir.path().c_str());
  CommandPrinter chatty("cat > /dev/null; head -c 30000000 /dev/zero | tr '\\0' y; exit 3");
  std::string error;
  ASSERT_TRUE(chatty.begin(&error)) << error;
  ASSERT_TRUE(chatty.write("PAGE\n\r", &error)) << error;
  EXPECT_FALSE(chatty.end(&error));
  EXPECT_EQ(error, "\"cat > /dev/null; head -c 30000000 /dev/zero | tr '\\0' y; exit 3\" exited with status 3: " +
                       std::string(200, 'y'));

  // One that never stops writing is a command that does not end.
  CommandPrinter endless("cat > /dev/null; yes", milliseconds(300));
  ASSERT_TRUE(endless.begin(&error)) << error;
  ASSERT_TRUE(endless.write("PAGE\n\r", &error)) << error;
  EXPECT_FALSE(endless.end(&error));
  EXPECT_EQ(error, "\"cat > /dev/null; yes\" has not ended 300 ms after reading the report");
  // Still running: what it writes goes into a pipe, not a file.
  ASSERT_GT(endless.running(), 0);
  const std::string out = std::filesystem::read_symlink("/proc/" + std::to_string(endless.running()) + "/fd/1");
  EXPECT_TRUE(out.starts_with("pipe:")) << out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) ADD_FAILURE() << "left behind: " << e.path();
}
