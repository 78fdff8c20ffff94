// What every report keeps, over files of several pages: whole pages of 66
// lines, each starting with the report's page header, and one printer run;
// and over figures that are no finite number (put into the files from
// outside), each figure printed as its field shows one that does not fit.

#include <gtest/gtest.h>

#include <limits>

#include "support/golden.h"
#include "reports/reports.h"

namespace {

// Cuts at each LF and keeps whatever follows the last one, so n LFs give n + 1 entries and an
// empty string gives one. CRs are kept: as LF comes before CR, they stand at the front of the next
// entry.
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', start)) {
    lines.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  lines.push_back(s.substr(start));
  return lines;
}

// The setup gives seven references of ten transactions each, 70 items of distinct numbers split 35
// and 35 between two groups, and 70 group records.
TEST_F(ReportsTest, EveryPageOfEveryReportIsSixtySixLinesUnderItsHeader) {
  ASSERT_TRUE(t.engine.begin_batch());
  for (int i = 0; i < 70; ++i) {
    const std::string n = std::to_string(100 + i);
    transaction(i + 1, 0, "R" + std::to_string(i % 7), "N" + n, "x", "U", 1, 1);
    item("N" + n, "x", "G" + std::to_string(i % 2), "U", 0, 1, 1, 1, 1);
    group("G" + n, "U");
  }
  ASSERT_TRUE(t.engine.commit_batch());
  ctx.REPORT_GROUP = "G1";  // 35 items: two pages

  struct Case {
    const char* name;
    void (*run)(Context&);
    const char* title;
    int pages;
  };
  // In the cost report each number takes a heading, two detail lines and four total lines, and the
  // report totals add one: 70 x 7 + 1 = 491 lines.
  const Case cases[] = {
      {"ENTRYRPT", ENTRYRPT, "***  COST TRANSACTIONS  ***", 3},        // 140 lines
      {"TRNREFRPT", TRNREFRPT, "***  TRANSACTIONS BY REFERENCE  ***", 2},  // 7 x 13 + 1
      {"FLITMCOSRPT", FLITMCOSRPT, "***  COST REPORT  ***", 10},         // 70 x 7 + 1
      {"FLGRPRPT", FLGRPRPT, "***  GROUP COST REPORT  ***", 1},
      {"SGRPRPT", SGRPRPT, "***  GROUP COST  ***", 2},                  // 35 x 2 + 4
      {"MASTLIST", MASTLIST, "***  COST ITEM LISTING  ***", 3},          // 140 lines
      {"GRPLIST", GRPLIST, "***  GROUP LISTING  ***", 2},                // 70 lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.printer.out.clear();
    // The counter runs on across the cases, so only its increase is compared.
    const int runs = t.printer.runs;
    c.run(ctx);
    EXPECT_EQ(t.printer.runs, runs + 1);
    EXPECT_EQ(line_feeds(t.printer.out), 66 * c.pages);
    EXPECT_EQ(occurrences(t.printer.out, c.title), c.pages);
    const std::vector<std::string> lines = split_lines(t.printer.out);
    for (int page = 0; page < c.pages; ++page) {
      // The title belongs on the fourth line of its page: index 3 on page 1, 69 on page 2.
      EXPECT_NE(lines[static_cast<std::size_t>(page * 66 + 3)].find(c.title), std::string::npos) << "page " << page + 1;
    }
    EXPECT_EQ(t.printer.out.back(), '\r');  // the footer's last CR ends the run
  }
}

// Infinities of both signs, whose sums and unit costs are NaN: every report
// runs to its end and shows them as the display format does, all stars.
TEST_F(ReportsTest, FiguresThatAreNoFiniteNumberPrintAsStars) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  item("A1", "Diesel", "Fuel", "L", 0, kInf, kInf, -kInf, kInf);
  item("A1", "Diesel bulk", "Fuel", "L", 0, -kInf, -kInf, kInf, 1);
  item("B2", "Paint", "Fuel", "L", 0, 1, 2, 3, 4);
  group("Fuel", "L");
  transaction(1, 0, "R1", "A1", "Diesel", "L", kInf, -kInf);
  transaction(2, 0, "R1", "A1", "Diesel", "L", 1, kInf);
  ctx.REPORT_GROUP = "Fuel";
  const std::pair<const char*, void (*)(Context&)> reports[] = {
      {"ENTRYRPT", ENTRYRPT}, {"TRNREFRPT", TRNREFRPT}, {"FLITMCOSRPT", FLITMCOSRPT}, {"FLGRPRPT", FLGRPRPT},
      {"SGRPRPT", SGRPRPT},   {"MASTLIST", MASTLIST},
  };
  for (const auto& [name, run] : reports) {
    SCOPED_TRACE(name);
    t.printer.out.clear();
    run(ctx);
    EXPECT_EQ(line_feeds(t.printer.out) % 66, 0);
    EXPECT_NE(t.printer.out.find("*********"), std::string::npos);
    EXPECT_EQ(t.printer.out.find("inf"), std::string::npos);
    EXPECT_EQ(t.printer.out.find("nan"), std::string::npos);
  }
}

}  // namespace
