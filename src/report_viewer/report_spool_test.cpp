// The spool of a report shown on the screen: the lines as a line printer
// reads the bytes, the pages found again however the bytes were written in
// pieces, the search, and a spool that cannot be written.

#include "report_viewer/report_spool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_spool.h"

namespace {

struct Spool {
  MemorySpoolFiles files;
  std::string unused;
  ReportSpool spool{files.make(&unused), files.make(&unused)};

  /// `bytes` written in pieces of `piece` bytes (0: all at once).
  void write(std::string_view bytes, std::size_t piece = 0) {
    std::string error;
    if (piece == 0) piece = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      EXPECT_TRUE(spool.write(bytes.substr(at, piece), &error));
    }
  }
  std::vector<std::string> lines(long first, int count) {
    std::vector<std::string> out;
    std::string error;
    EXPECT_TRUE(spool.read_lines(first, count, &out, &error)) << error;
    for (std::string& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  long find(std::string_view text, long from) {
    long found = -1;
    std::string error;
    EXPECT_TRUE(spool.find(text, from, &found, &error)) << error;
    return found;
  }
};

TEST(ReportSpool, LinesAreReadAsALinePrinterReadsTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a band: LF before CR", "\rab\n\rcd\n\r\r", {"ab", "cd"}},
      {"blank lines are LFs", "\n\n\rx\n\n\r\r", {"", "", "x", ""}},
      {"an LF keeps the column", "ab\ncd\n", {"ab", "  cd"}},
      {"a CR goes back over the line", "abc\rX\n", {"Xbc"}},
      {"byte 0 is a blank, the other control bytes are the screen's symbols",
       std::string("a\0b\x01\x0c", 5) + "\n",
       {std::string("a b\x01\x0c")}},
      {"past column 80 is not shown", std::string(85, 'x') + "\n\ry\n", {std::string(80, 'x'), "y"}},
      {"bytes after the last LF are a line", "a\n\rb", {"a", "b"}},
      {"CRs after the last LF are none", "a\n\r\r", {"a"}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spool s;
    s.write(c.bytes);
    ASSERT_EQ(s.spool.lines(), static_cast<long>(c.lines.size()));
    EXPECT_EQ(s.lines(1, static_cast<int>(c.lines.size())), c.lines);
    // Beyond the last line, blank lines.
    EXPECT_EQ(s.lines(s.spool.lines() + 1, 1), std::vector<std::string>{""});
  }
}

// Page p (from 1) of `pages`: each line says where it is, and a page's
// first line has no CR, so it starts where the page before it ended.
std::string pages_of_text(int pages) {
  std::string out;
  for (int p = 1; p <= pages; ++p) {
    for (int l = 1; l <= ReportSpool::kPageLines; ++l) {
      if (l > 1) out += "\r";
      out += "page " + std::to_string(p) + " line " + std::to_string(l) + "\n";
    }
  }
  return out;
}

TEST(ReportSpool, EveryPageIsFoundAgainHoweverTheBytesCameInPieces) {
  // More pages than one block of positions holds, so that most are read
  // back from their spool file.
  const int pages = 600;
  const std::string bytes = pages_of_text(pages);
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, bytes.size()}) {
    SCOPED_TRACE(piece);
    Spool s;
    s.write(bytes, piece);
    EXPECT_EQ(s.spool.lines(), pages * ReportSpool::kPageLines);
    EXPECT_EQ(s.spool.pages(), pages);
    EXPECT_EQ(s.spool.pages_so_far(), pages);
    for (int p : {1, 2, 513, 600}) {
      const long first = (p - 1) * ReportSpool::kPageLines + 1;
      const std::vector<std::string> got = s.lines(first, 2);
      const std::string indent = p == 1 ? "" : std::string(("page " + std::to_string(p - 1) + " line 66").size(), ' ');
      EXPECT_EQ(got[0], indent + "page " + std::to_string(p) + " line 1");
      EXPECT_EQ(got[1], "page " + std::to_string(p) + " line 2");
    }
    EXPECT_EQ(s.lines(pages * ReportSpool::kPageLines, 1)[0], "page 600 line 66");
  }
}

TEST(ReportSpool, FindsTheNextLineShowingTheTextInEitherCaseAndGoesRound) {
  Spool s;
  s.write("\rAlpha\n\rbeta Gamma\n\rALPHA two\n\rdelta\n\r\r");
  EXPECT_EQ(s.find("alpha", 1), 1);
  EXPECT_EQ(s.find("alpha", 2), 3);
  EXPECT_EQ(s.find("Alpha", 4), 1);  // round from the first line
  EXPECT_EQ(s.find("GAMMA", 3), 2);
  EXPECT_EQ(s.find("delta", 5), 4);  // from beyond the last line: from the first
  EXPECT_EQ(s.find("epsilon", 1), 0);
  EXPECT_EQ(s.find("a\rb", 1), 0);   // no line shows a CR
  EXPECT_EQ(s.find("ta G", 1), 2);
}

TEST(ReportSpool, FindsOnlyWhatALineShows) {
  Spool s;
  s.write("hidden\rXXXXXX\n" + std::string(78, ' ') + "far away\n\rshown\n");
  EXPECT_EQ(s.find("hidden", 1), 0);  // written over
  EXPECT_EQ(s.find("far", 1), 0);     // past column 80
  EXPECT_EQ(s.find("shown", 1), 3);
}

TEST(ReportSpool, FindsATextAcrossTheEdgeOfTheBlocksItIsReadIn) {
  // The search reads a megabyte at a time: the text straddles the first
  // edge, and a second one lies in the last bytes.
  const std::size_t edge = 1024 * 1024;
  std::string bytes;
  while (bytes.size() < edge - 40) bytes += "\r" + std::string(70, '.') + "\n";
  bytes += "\r" + std::string(edge - 3 - bytes.size() - 1, '-') + "NEEDLE\n";
  while (bytes.size() < 2 * edge + 100) bytes += "\r" + std::string(70, '.') + "\n";
  bytes += "\rneedle\n";
  Spool s;
  s.write(bytes, 64 * 1024);
  const long first = static_cast<long>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(edge), '\n')) + 1;
  EXPECT_EQ(s.find("needle", 1), first);
  EXPECT_EQ(s.find("needle", first + 1), s.spool.lines());
  EXPECT_EQ(s.find("needle", s.spool.lines() + 1), first);
}

TEST(ReportSpool, ASpoolThatCannotBeWrittenGivesTheRunUpAndSaysWhy) {
  Spool s;
  s.files.room = 100;
  EXPECT_TRUE(s.spool.go_on());
  s.write(pages_of_text(1));  // taken, as far as the printer's run is told
  EXPECT_TRUE(s.spool.failed());
  EXPECT_EQ(s.spool.error(), "/tmp: No space left on device");
  EXPECT_FALSE(s.spool.go_on());
}

TEST(ReportSpool, TheWatcherStopsTheRun) {
  Spool s;
  bool go = true;
  s.spool.watch([&] { return go; });
  EXPECT_TRUE(s.spool.go_on());
  go = false;
  EXPECT_FALSE(s.spool.go_on());
  EXPECT_FALSE(s.spool.failed());
}

TEST(ReportSpool, CopyGivesBackEveryByteInOrder) {
  const std::string bytes = pages_of_text(30);
  Spool s;
  s.write(bytes, 5000);
  std::string copied;
  std::string error;
  ASSERT_TRUE(s.spool.copy([&](std::string_view piece) { copied += piece; }, &error));
  EXPECT_EQ(copied, bytes);
}

TEST(ReportSpool, ColumnsOfEachTimeALineShowsTheText) {
  EXPECT_EQ(columns_of("Item 25 item 250", "ITEM 25"), (std::vector<int>{0, 8}));
  EXPECT_EQ(columns_of("aaaa", "aa"), (std::vector<int>{0, 2}));
  EXPECT_TRUE(columns_of("abc", "abcd").empty());
}

}  // namespace
