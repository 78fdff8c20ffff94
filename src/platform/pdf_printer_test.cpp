#include "platform/pdf_printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_printer.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

// The PDF files are read back with poppler's pdfinfo and pdftotext, which
// know nothing of how they were made.

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// A line of pdfinfo's report, such as "Pages" or "Page size".
std::string info(const std::string& pdf, const std::string& field) {
  const std::string all = output_of("pdfinfo '" + pdf + "' 2>&1");
  const std::size_t at = all.find(field + ":");
  if (at == std::string::npos) return "(no " + field + ": " + all + ")";
  std::size_t from = all.find_first_not_of(' ', at + field.size() + 1);
  return all.substr(from, all.find('\n', from) - from);
}

// Whether the PDF holds the same pages as the same run printed as text.
bool same_pages_as_text(const std::string& pdf, const std::string& run, const std::string& scratch) {
  FilePrinter text(scratch);
  std::string error;
  if (!(text.begin(&error) && text.write(run, &error) && text.end(&error))) return false;
  const char* source = std::getenv("QV_SOURCE_DIR");
  const std::string script = std::string(source ? source : ".") + "/tests/e2e/pdf_matches.sh";
  return std::system(("bash '" + script + "' '" + scratch + "' '" + pdf + "'").c_str()) == 0;
}

bool run(Printer& p, std::string_view bytes, std::string* error) {
  return p.begin(error) && p.write(bytes, error) && p.end(error);
}

// A page as the reports make them: 66 lines, each ending LF CR, with code
// page 437 line drawing, accents and shades.
std::string page(int number) {
  std::string p = "\n\n\n\r";
  p += "  \xC9\xCD\xCD\xCD\xCD\xBB  COST REPORT  page " + std::to_string(number) + "   caf\x82 \xE0\xE1 \xB0\xB1\xB2\xDB\n\r";
  p += "  \xBA QV \xBA" + std::string(63, ' ') + "12/20/26\n\r";
  p += "  \xC8\xCD\xCD\xCD\xCD\xBC\n\n\r";
  for (int line = 6; line < 62; ++line) {
    p += "   " + std::to_string(1000 + line) + "  Fuel          L      " + std::to_string(line * 7) + ".25\n\r";
  }
  p += "\r\n\n\n\r\r";
  return p;
}

TEST(PdfPrinter, EveryPageOfTheRunIsAPdfPageWithTheSameText) {
  TempDir dir;
  PdfPrinter p(dir.file("costs.pdf"), nullptr);
  std::string error;
  ASSERT_TRUE(p.begin(&error)) << error;
  const std::string stream = "\r" + page(1) + page(2) + page(3);
  // In blocks that do not end where the pages end.
  for (std::size_t at = 0; at < stream.size(); at += 1000) ASSERT_TRUE(p.write(stream.substr(at, 1000), &error)) << error;
  ASSERT_TRUE(p.end(&error)) << error;
  EXPECT_EQ(p.file(), dir.file("costs.pdf"));
  EXPECT_EQ(info(p.file(), "Pages"), "3");
  EXPECT_EQ(info(p.file(), "Page size"), "595.276 x 841.89 pts (A4)");
  EXPECT_TRUE(same_pages_as_text(p.file(), stream, dir.file("costs.txt")));
}

TEST(PdfPrinter, PagesAreCountedAsALinePrinterFeedsThePaper) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* pages;
  };
  const std::string full(66, '\n');
  const Case cases[] = {
      {"no bytes at all: one blank page", "", "1"},
      {"66 line feeds", "A" + full, "1"},
      {"66 line feeds and the closing CRs", "\rA" + full + "\r\r", "1"},
      {"a 67th line", "A" + full + "B", "2"},
      {"a form feed ends a page early", "A\n\r\fB\n\r", "2"},
      {"a form feed at the top of a page adds none", "A" + full + "\fB", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PdfPrinter p(dir.file("r.pdf"), nullptr);
    std::string error;
    ASSERT_TRUE(run(p, c.bytes, &error)) << error;
    EXPECT_EQ(info(p.file(), "Pages"), c.pages);
  }
}

// The bytes below 32 that move no paper are the PC's symbols, drawn as the
// screen shows them (the text printers pass them on as control bytes).
TEST(PdfPrinter, SymbolBytesAreDrawnAsOnTheScreen) {
  TempDir dir;
  PdfPrinter p(dir.file("r.pdf"), nullptr);
  std::string error;
  ASSERT_TRUE(run(p, std::string("\rA\x01\x02\x0E\x1B\x7F", 7) + std::string("\0B\n\r", 4), &error)) << error;
  EXPECT_EQ(output_of("pdftotext -raw '" + p.file() + "' -"), "A\u263A\u263B\u266B\u2190\u2302 B\n\f");
}

TEST(PdfPrinter, EachRunIsANewFileAndNoFileIsEverOverwritten) {
  TempDir dir;
  spit(dir.file("costs.pdf"), "a letter, not a report");
  spit(dir.file("costs-3.pdf"), "kept");
  PdfPrinter p(dir.file("costs.pdf"), nullptr);
  std::string error;
  ASSERT_TRUE(run(p, page(1), &error)) << error;
  EXPECT_EQ(p.file(), dir.file("costs-2.pdf"));
  EXPECT_EQ(p.destination(), dir.file("costs-2.pdf"));  // as the status line names it
  ASSERT_TRUE(run(p, page(2), &error)) << error;
  EXPECT_EQ(p.file(), dir.file("costs-4.pdf"));
  EXPECT_EQ(p.destination(), dir.file("costs-4.pdf"));
  EXPECT_EQ(slurp(dir.file("costs.pdf")), "a letter, not a report");
  EXPECT_EQ(slurp(dir.file("costs-3.pdf")), "kept");
  EXPECT_EQ(info(dir.file("costs-2.pdf"), "Pages"), "1");
  EXPECT_TRUE(same_pages_as_text(dir.file("costs-4.pdf"), page(2), dir.file("page2.txt")));

  // The extension keeps the capitals it was given.
  PdfPrinter upper(dir.file("COSTS.PDF"), nullptr);
  ASSERT_TRUE(run(upper, page(1), &error)) << error;
  ASSERT_TRUE(run(upper, page(1), &error)) << error;
  EXPECT_EQ(upper.file(), dir.file("COSTS-2.PDF"));
}

TEST(PdfPrinter, PaperSettingChoosesA4OrLetter) {
  struct Case {
    const char* setting;
    double width;  // 0: refused
  };
  const Case cases[] = {{nullptr, 595.2756}, {"", 595.2756}, {"a4", 595.2756}, {"A4", 595.2756},
                        {"letter", 612},     {"LETTER", 612}, {"legal", 0},      {"a4 ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    PaperSize size;
    std::string error;
    EXPECT_EQ(paper_size(c.setting, &size, &error), c.width != 0);
    if (c.width != 0) {
      EXPECT_DOUBLE_EQ(size.width, c.width);
    }
  }

  TempDir dir;
  std::string error;
  PdfPrinter letter(dir.file("r.pdf"), "letter");
  ASSERT_TRUE(run(letter, page(1), &error)) << error;
  EXPECT_EQ(info(letter.file(), "Page size"), "612 x 792 pts (letter)");
  EXPECT_TRUE(same_pages_as_text(letter.file(), page(1), dir.file("r.txt")));

  // A wrong paper is a fault of the run, told before any file is made.
  PdfPrinter wrong(dir.file("w.pdf"), "legal");
  EXPECT_FALSE(wrong.begin(&error));
  EXPECT_EQ(error, "QUORVESTA_PAPER is \"legal\": it must be a4 or letter");
  EXPECT_FALSE(exists(dir.file("w.pdf")));
}

TEST(PdfPrinter, FileThatCannotBeMadeIsAFaultNamingIt) {
  TempDir dir;
  PdfPrinter p(dir.file("no/such/dir/r.pdf"), nullptr);
  std::string error;
  EXPECT_FALSE(p.begin(&error));
  EXPECT_EQ(error, dir.file("no/such/dir/r.pdf") + ": No such file or directory");
}

// The disk fills up (a file size limit stands in for it), first while the
// pages are drawn, then while the PDF is completed. Each time the fault is
// reported, and once there is room again, retrying the same step gives the
// whole PDF: no page lost, none twice.
TEST(PdfPrinter, DiskThatRefusesThePdfIsAFaultAndRetryingCompletesIt) {
  TempDir dir;
  const std::string path = dir.file("r.pdf");
  std::string stream = "\r";
  for (int n = 1; n <= 12; ++n) stream += page(n);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    auto limit_to = [](rlim_t bytes) {
      rlimit limit{bytes, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
    PdfPrinter p(path, nullptr);
    std::string error;
    limit_to(6000);
    if (!p.begin(&error)) _exit(2);
    int faults = 0;
    for (std::size_t at = 0; at < stream.size(); at += 4000) {
      const std::string block = stream.substr(at, 4000);
      if (!p.write(block, &error)) {
        if (error != path + ": File too large") _exit(3);
        ++faults;
        limit_to(RLIM_INFINITY);
        if (!p.write(block, &error)) _exit(4);
      }
    }
    struct stat st {};
    stat(path.c_str(), &st);
    limit_to(static_cast<rlim_t>(st.st_size) + 10);
    if (p.end(&error)) _exit(5);
    if (error != path + ": File too large") _exit(6);
    limit_to(RLIM_INFINITY);
    if (!p.end(&error)) _exit(7);
    _exit(faults == 1 ? 0 : 8);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(info(path, "Pages"), "12");
  EXPECT_TRUE(same_pages_as_text(path, stream, dir.file("r.txt")));
}

TEST(PdfPrinter, RunThatIsNotFinishedLeavesNoFile) {
  TempDir dir;
  std::string error;
  {
    PdfPrinter p(dir.file("r.pdf"), nullptr);
    ASSERT_TRUE(p.begin(&error)) << error;
    ASSERT_TRUE(p.write(page(1) + page(2), &error)) << error;
    EXPECT_TRUE(exists(dir.file("r.pdf")));
    // The next run starts while this one is unfinished (its end was
    // ignored): the half-made file goes and the name is free again.
    ASSERT_TRUE(p.begin(&error)) << error;
    EXPECT_EQ(p.file(), dir.file("r.pdf"));
    ASSERT_TRUE(p.write(page(1), &error)) << error;
  }
  // The program ended in the middle of a run.
  EXPECT_FALSE(exists(dir.file("r.pdf")));
}

}  // namespace
