// The cost report by item and the group cost report, byte for byte, on four
// cost items: two of one item number (one heading, two details, one total and
// the unit cost on the first record's quantity), an item with an amount but
// no quantity (unit cost 0.00), and a group with a period amount but no
// period quantity (period unit cost 0.00, a real to-date unit cost).

#include <gtest/gtest.h>

#include "support/golden.h"
#include "reports/reports.h"

namespace {

const std::string kItemHeader = R"(<LF>
<LF>
<LF>
<CR>                              ***  COST REPORT  ***                   12/20/26<LF>
<LF>
<CR>NUMBER<LF>
<CR>         DATE    DESCRIPTION               UNIT     PERIOD QTY      TODATE QTY<LF>
<CR>                                                    PERIOD AMT      TODATE AMT<LF>
<CR>==============================================================================<LF>
<CR><CR>)";

const std::string kGroupHeader = R"(<LF>
<LF>
<LF>
<CR>                           ***  GROUP COST REPORT  ***<LF>
<CR>                                    12/20/26<LF>
<LF>
<CR>DESCRIPTION              PERIOD QTY     PERIOD AMT    TODATE QTY     TODATE AMT<LF>
<CR>                                         UNIT COST                    UNIT COST<LF>
<CR>===============================================================================<LF>
<CR><CR>)";

struct CostReports : ReportsTest {
  void items() {
    item("A1", "Diesel", "Fuel", "L", day_number(2026, 12, 1), 100, 150.25, 300, 450.75);
    item("A1", "Diesel bulk", "Fuel", "L", 0, 0, 0, 1000, 1400);
    item("B22", "Paint", "Materials", "KG", day_number(1990, 1, 5), 0, 10, 3, 99.99);
    item("C3", "Petrol", "Fuel", "LTR", day_number(2026, 12, 20), 0, 0, 0, 12.5);
  }
};

TEST_F(CostReports, ByItemGroupsRecordsOfOneNumberAndDividesByTheFirstRecordsQuantity) {
  items();
  FLITMCOSRPT(ctx);
  // A1: 1850.75 / 300 = 6.169 holds 6.17; C3 has no quantity: 0.00.
  EXPECT_EQ(printed(), "<CR>" + kItemHeader + R"(A1                    300.00  L   <LF>
<CR><CR>       12/01/26  Diesel                    L            100.00          300.00 <LF>
<CR>                                                        150.25          450.75 <LF>
<CR><CR>         /  /    Diesel bulk               L              0.00         1000.00 <LF>
<CR>                                                          0.00         1400.00 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS         150.25         1850.75 <LF>
<CR>                             ***  UNIT COST                               6.17 <LF>
<LF>
<CR><CR>B22                     3.00  KG  <LF>
<CR><CR>        1/05/90  Paint                     KG             0.00            3.00 <LF>
<CR>                                                         10.00           99.99 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS          10.00           99.99 <LF>
<CR>                             ***  UNIT COST                              33.33 <LF>
<LF>
<CR><CR>C3                      0.00  LTR <LF>
<CR><CR>       12/20/26  Petrol                    LTR            0.00            0.00 <LF>
<CR>                                                          0.00           12.50 <LF>
<CR><CR><LF>
<CR>                             ***  TOTAL AMOUNTS           0.00           12.50 <LF>
<CR>                             ***  UNIT COST                               0.00 <LF>
<LF>
<CR><CR>                             ***  REPORT TOTALS         160.25         1963.24 <LF>
<CR><CR>)" + footer(30));
}

TEST_F(CostReports, ByGroupPrintsTotalsAndUnitCostsPerGroupWithTheFirstItemsUnit) {
  items();
  group("Fuel", "GAL");  // the group file's unit is not the one printed
  FLGRPRPT(ctx);
  // One single CR per item of the group before its totals; Materials has a
  // period amount without a period quantity: period unit cost 0.00.
  EXPECT_EQ(printed(), "<CR>" + kGroupHeader + R"(Fuel                  L   <LF>
<CR><CR><CR><CR><CR>                             100.00         150.25       1300.00        1863.25 <LF>
<CR>                                              1.50                         1.43 <LF>
<CR><CR>Materials             KG  <LF>
<CR><CR><CR>                               0.00          10.00          3.00          99.99 <LF>
<CR>                                              0.00                        33.33 <LF>
<CR><CR><LF>
<CR>                 ***  TOTAL AMOUNTS         160.25                      1963.24 <LF>
<CR><CR>)" + footer(46));
}

TEST_F(CostReports, EmptyFilePrintsOnePageWithZeroTotals) {
  FLITMCOSRPT(ctx);
  EXPECT_EQ(printed(), "<CR>" + kItemHeader + R"(                             ***  REPORT TOTALS           0.00            0.00 <LF>
<CR><CR>)" + footer(53));
  EXPECT_EQ(line_feeds(t.printer.out), 66);

  t.printer.out.clear();
  FLGRPRPT(ctx);
  EXPECT_EQ(printed(), "<CR>" + kGroupHeader + R"(<LF>
<CR>                 ***  TOTAL AMOUNTS           0.00                         0.00 <LF>
<CR><CR>)" + footer(52));
  EXPECT_EQ(line_feeds(t.printer.out), 66);
}

TEST_F(CostReports, EighteenGroupsFillTheBodyExactlyAndTheNineteenthStartsAPage) {
  for (char c = 'A'; c < 'A' + 19; ++c) item(std::string(1, c), "x", std::string("G") + c, "U", 0, 0, 0, 0, 0);
  FLGRPRPT(ctx);
  const std::string out = printed();
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  // After group R (the 18th) the page is full: no filler before the footer.
  const std::string page_break = R"(<CR>                                              0.00                         0.00 <LF>
<CR><CR>)" + footer(0) + kGroupHeader + "GS ";
  EXPECT_NE(out.find(page_break), std::string::npos) << out;
  EXPECT_EQ(occurrences(out, "GROUP COST REPORT"), 2);
}

TEST_F(CostReports, AGroupTotalThatWouldCrossTheBodyEndMovesWholeToTheNextPage) {
  // In the report by item each number takes 1 + 2 + 4 = 7 lines. Seven take
  // 49; the eighth heading and detail bring the counter to 52, and its
  // four-line total band would end on line 56: it moves whole to page 2.
  for (char c = 'A'; c < 'A' + 8; ++c) item(std::string(1, c), "x", "G", "U", 0, 0, 0, 0, 0);
  FLITMCOSRPT(ctx);
  const std::string out = printed();
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  const std::string page_break = R"(<CR>                                                          0.00            0.00 <LF>
<CR><CR>)" + footer(2) + kItemHeader + "<LF>\n<CR>                             ***  TOTAL AMOUNTS";
  EXPECT_NE(out.find(page_break), std::string::npos) << out;
}

}  // namespace
