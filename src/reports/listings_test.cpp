// The cost item listing and the group listing, byte for byte.

#include <gtest/gtest.h>

#include "support/golden.h"
#include "reports/reports.h"

namespace {

// Runs the two listings over small files and compares the printed bytes with expected pages,
// control characters spelled out. Each test fills the files, runs a report and reads the output
// back. A page has 66 line feeds: 8 in the header, 55 in the body and 3 more in the footer, whose
// argument is the number of body lines left over.
const std::string kItemListingHeader = R"(<LF>
<LF>
<LF>
<CR>                           ***  COST ITEM LISTING  ***                12/20/26<LF>
<LF>
<CR>NUMBER   DESCRIPTION               UNIT  GROUP                   DATE<LF>
<CR>                        PERIOD QTY    PERIOD AMT      TODATE QTY    TODATE AMT<LF>
<CR>==============================================================================<LF>
<CR><CR>)";

// Of the two closing returns, the first ends the header band. The second is the opening single-CR
// band on page one, but the first detail line's own return on page two.
const std::string kGroupListingHeader = R"(<LF>
<LF>
<LF>
<CR>                             ***  GROUP LISTING  ***<LF>
<CR>                                    12/20/26<LF>
<LF>
<CR>                           DESCRIPTION            UNIT<LF>
<CR>                           ===========================<LF>
<CR><CR>)";

using Listings = ReportsTest;

TEST_F(Listings, ItemListingPrintsEveryItemWithAllItsFieldsInItemOrder) {
  // Added out of order on purpose: both A1 items must come first, Diesel before Diesel bulk. Date
  // 0 prints as bare slashes. Four items take 8 lines, so 55 - 8 = 47 are left.
  item("C3", "Petrol", "Fuel", "LTR", day_number(2026, 12, 20), 0, 0, 0, 12.5);
  item("A1", "Diesel bulk", "Fuel", "L", 0, 0, 0, 1000, 1400);
  item("B22", "Paint", "Materials", "KG", day_number(1990, 1, 5), 0, 10, 3, 99.99);
  item("A1", "Diesel", "Fuel", "L", day_number(2026, 12, 1), 100, 150.25, 300, 450.75);
  MASTLIST(ctx);
  // The group prints as the item stores it; no group file is read.
  EXPECT_EQ(printed(), "<CR>" + kItemListingHeader + R"(<CR>A1       Diesel                    L     Fuel                  12/01/26<LF>
<CR>                            100.00        150.25          300.00        450.75 <LF>
<CR><CR>A1       Diesel bulk               L     Fuel                    /  /  <LF>
<CR>                              0.00          0.00         1000.00       1400.00 <LF>
<CR><CR>B22      Paint                     KG    Materials              1/05/90<LF>
<CR>                              0.00         10.00            3.00         99.99 <LF>
<CR><CR>C3       Petrol                    LTR   Fuel                  12/20/26<LF>
<CR>                              0.00          0.00            0.00         12.50 <LF>
<CR><CR><CR><CR>)" + footer(47));
}

TEST_F(Listings, GroupListingPrintsEveryGroupInGroupOrder) {
  group("Materials", "KG");
  group("Fuel", "L");
  GRPLIST(ctx);
  EXPECT_EQ(printed(), "<CR>" + kGroupListingHeader + R"(<CR>                           Fuel                   L   <LF>
<CR><CR>                           Materials              KG  <LF>
<CR><CR><CR><CR>)" + footer(53));
}

// With no record print_details returns at once, so only the listing's last single-CR band is
// printed in the body.
TEST_F(Listings, EmptyFilePrintsTheHeaderNothingInTheBodyAndTheFooter) {
  MASTLIST(ctx);
  EXPECT_EQ(printed(), "<CR>" + kItemListingHeader + "<CR>" + footer(55));
  EXPECT_EQ(line_feeds(t.printer.out), 66);
  t.printer.out.clear();
  GRPLIST(ctx);
  EXPECT_EQ(printed(), "<CR>" + kGroupListingHeader + "<CR>" + footer(55));
}

TEST_F(Listings, FiftyFiveGroupsFillAPageAndTwentySevenItemsFillAllButOneLine) {
  for (int i = 0; i < 56; ++i) group("G" + std::to_string(100 + i), "U");
  GRPLIST(ctx);
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  EXPECT_NE(printed().find("G154                   U   <LF>\n<CR><CR>" + footer(0) + kGroupListingHeader +
                           "                           G155 "),
            std::string::npos);

  t.printer.out.clear();
  // N10 to N36 take 54 lines. N37 needs two and one is left, so it moves whole to page two.
  for (int i = 0; i < 28; ++i) item("N" + std::to_string(10 + i), "x", "", "", 0, 0, 0, 0, 0);
  MASTLIST(ctx);
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  EXPECT_NE(printed().find("0.00 <LF>\n<CR><CR>" + footer(1) + kItemListingHeader + "N37 "), std::string::npos);
}

}  // namespace
