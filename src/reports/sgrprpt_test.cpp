// The single group report, byte for byte: only the items whose group is
// exactly REPORT_GROUP, also when items of other groups (or of the same group
// written in other capitals) lie between or after them in key order.

#include <gtest/gtest.h>

#include "support/golden.h"
#include "reports/reports.h"

namespace {

// The expected page header for group "Fuel", up to the two carriage returns that come before the
// first detail. The group name fills a 20-character field, so a test can swap in another name by
// position.
const std::string kFuelHeader = R"(<LF>
<LF>
<LF>
<CR>Fuel                           ***  GROUP COST  ***                    12/20/26<LF>
<LF>
<CR>DATE      NUMBER   DESCRIPTION<LF>
<CR>                   UNIT    PERIOD QTY    PERIOD AMT    TODATE QTY    TODATE AMT<LF>
<CR>===============================================================================<LF>
<CR><CR>)";

struct SingleGroupReport : ReportsTest {
  // Stored out of key order. With case folded, the group key gives Feul, then Fuel and FUEL
  // together, then Materials and Zinc. The two A1 items show that a repeated item number still
  // prints as two items.
  void items() {
    item("A1", "Diesel", "Fuel", "L", day_number(2026, 12, 1), 100, 150.25, 300, 450.75);
    item("B22", "Paint", "Materials", "KG", day_number(1990, 1, 5), 0, 10, 3, 99.99);
    item("A1", "Diesel bulk", "Fuel", "L", 0, 0, 0, 1000, 1400);
    // Folds to the same key as "Fuel" but is not equal to it, so the report has to skip this item
    // and keep reading instead of stopping.
    item("E5", "Lamp oil", "FUEL", "L", 0, 1, 1, 1, 1);
    item("C3", "Petrol", "Fuel", "LTR", day_number(2026, 12, 20), 0, 0, 0, 12.5);
    item("D4", "Kerosene", "Zinc", "L", 0, 1, 2, 3, 4);
    item("AA", "Before", "Feul", "L", 0, 1, 2, 3, 4);
  }
};

// The to-date quantity is 300 + 1000 + 0 = 1300 and the amount 450.75 + 1400 + 12.50 = 1863.25; a
// wrongly selected FUEL item would add 1 to each. Three details of two lines and a total band of
// four fill 10 of the 55 body lines, which leaves footer(45).
TEST_F(SingleGroupReport, PrintsOnlyTheItemsOfTheChosenGroupWithTotalsAndTheAverage) {
  items();
  ctx.REPORT_GROUP = "Fuel";
  SGRPRPT(ctx);
  // Average: 1863.25 / 1300 = 1.433 holds 1.43 (not the mean of the items'
  // own unit costs).
  EXPECT_EQ(printed(), "<CR>" + kFuelHeader + R"(<CR>12/01/26  A1       Diesel                   <LF>
<CR>                   L           100.00        150.25        300.00        450.75 <LF>
<CR><CR>  /  /    A1       Diesel bulk              <LF>
<CR>                   L             0.00          0.00       1000.00       1400.00 <LF>
<CR><CR>12/20/26  C3       Petrol                   <LF>
<CR>                   LTR           0.00          0.00          0.00         12.50 <LF>
<CR><CR><CR><LF>
<CR>          ***  TOTALS         100.00         150.25       1300.00       1863.25 <LF>
<LF>
<CR>          ***  AVERAGE UNIT COST                                           1.43 <LF>
<CR><CR>)" + footer(45));
}

// The names end the reading in different ways: "Gas" stops at the first Materials item, "fuel"
// passes over every Fuel and FUEL item without selecting one, and "Zz" runs to the end of the
// file. Only the four-line total band prints, hence footer(51).
TEST_F(SingleGroupReport, AGroupWithoutItemsPrintsZeroTotalsAndAZeroAverage) {
  items();
  // "fuel" is no stored group: the selection compares all 20 characters.
  for (const char* chosen : {"Gas", "fuel", "Zz", ""}) {
    SCOPED_TRACE(chosen);
    t.printer.out.clear();
    ctx.REPORT_GROUP = chosen;
    SGRPRPT(ctx);
    // The name starts at offset 19, after three "<LF>" lines of 5 characters each and the 4
    // characters of "<CR>", and ends before offset 39. Text<20> pads the chosen name so that the
    // columns after it stay in place.
    const std::string header = kFuelHeader.substr(0, 19) + Text<20>(chosen).str() + kFuelHeader.substr(39);
    EXPECT_EQ(printed(), "<CR>" + header + R"(<LF>
<CR>          ***  TOTALS           0.00           0.00          0.00          0.00 <LF>
<LF>
<CR>          ***  AVERAGE UNIT COST                                           0.00 <LF>
<CR><CR>)" + footer(51));
  }
}

// Zinc's average is 4 / 3, shown as 1.33. Both Pitch items have a to-date quantity of zero, so the
// amount 5 + 6 = 11 still totals while the average prints as 0.00.
TEST_F(SingleGroupReport, AGroupInTheMiddleOfTheKeyOrderPrintsAloneAndAllItemsZeroQuantityAverageZero) {
  items();
  ctx.REPORT_GROUP = "Zinc";
  SGRPRPT(ctx);
  const std::string out = printed();
  EXPECT_NE(out.find("D4       Kerosene"), std::string::npos);
  EXPECT_EQ(occurrences(out, "  <LF>\n<CR>                   "), 1);  // one detail band
  EXPECT_NE(out.find("AVERAGE UNIT COST                                           1.33 "), std::string::npos);

  item("F6", "Tar", "Pitch", "T", 0, 0, 0, 0, 5);
  item("F7", "Tar 2", "Pitch", "T", 0, 0, 0, 0, 6);
  t.printer.out.clear();
  ctx.REPORT_GROUP = "Pitch";
  SGRPRPT(ctx);
  EXPECT_NE(printed().find("0.00          0.00         11.00 <LF>\n<LF>\n<CR>          ***  AVERAGE UNIT COST"
                           "                                           0.00 "),
            std::string::npos)
      << printed();
}

}  // namespace
