#include "platform/file_printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/pdf_printer.h"
#include "support/temp_dir.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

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
    if (c.file) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->path(), c.file);
    } else if (c.command) {
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->command(), c.command);
    } else {
      ASSERT_NE(pdf, nullptr);
      EXPECT_EQ(pdf->path(), c.pdf);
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

}  // namespace
