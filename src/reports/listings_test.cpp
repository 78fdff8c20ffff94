// The cost item listing and the group listing, byte for byte.

#include <gtest/gtest.h>

#include <functional>

#include "base/keys.h"
#include "base/program_end.h"
#include "support/golden.h"
#include "support/keyed_file_fixture.h"
#include "reports/reports.h"

namespace {

// The markers stand for the control characters sent to the printer; printed() shows them this way,
// with a real newline after each <LF>. Three line feeds and five header lines make 8 of the page's
// 66 lines, which leaves 55 for the body and 3 for the footer.
const std::string kItemListingHeader = R"(<LF>
<LF>
<LF>
<CR>                           ***  COST ITEM LISTING  ***                12/20/26<LF>
<LF>
<CR>NUMBER   DESCRIPTION               UNIT  GROUP                   DATE<LF>
<CR>                        PERIOD QTY    PERIOD AMT      TODATE QTY    TODATE AMT<LF>
<CR>==============================================================================<LF>
<CR><CR>)";

// Also 8 lines long, although the date stands on a line of its own, because there is one line of
// column headings instead of two.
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

// The items are added out of order. They print by number and, within A1, by description, so Diesel
// comes before Diesel bulk though it was added last. A date of 0 prints as bare slashes. Four
// items take 8 lines, and footer(47) fills the other 47 of the 55.
TEST_F(Listings, ItemListingPrintsEveryItemWithAllItsFieldsInItemOrder) {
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

// A listing has no total band, so the footer's filler takes all 55 body lines: 8 + 55 + 3 = 66.
// The output is cleared between the two runs because the printer keeps adding to it.
TEST_F(Listings, EmptyFilePrintsTheHeaderNothingInTheBodyAndTheFooter) {
  MASTLIST(ctx);
  EXPECT_EQ(printed(), "<CR>" + kItemListingHeader + "<CR>" + footer(55));
  EXPECT_EQ(line_feeds(t.printer.out), 66);
  t.printer.out.clear();
  GRPLIST(ctx);
  EXPECT_EQ(printed(), "<CR>" + kGroupListingHeader + "<CR>" + footer(55));
}

// The groups run from G100 to G155, three digits each so that text order is number order. G154 is
// the 55th and fills the body, hence footer(0), and G155 opens page two.
TEST_F(Listings, FiftyFiveGroupsFillAPageAndTwentySevenItemsFillAllButOneLine) {
  for (int i = 0; i < 56; ++i) group("G" + std::to_string(100 + i), "U");
  GRPLIST(ctx);
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  EXPECT_NE(printed().find("G154                   U   <LF>\n<CR><CR>" + footer(0) + kGroupListingHeader +
                           "                           G155 "),
            std::string::npos);

  t.printer.out.clear();
  // Items N10 to N36 take 27 x 2 = 54 lines. One line is left, too few for a two-line item, so
  // footer(1) fills it and N37 moves whole to the next page.
  for (int i = 0; i < 28; ++i) item("N" + std::to_string(10 + i), "x", "", "", 0, 0, 0, 0, 0);
  MASTLIST(ctx);
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  EXPECT_NE(printed().find("0.00 <LF>\n<CR><CR>" + footer(1) + kItemListingHeader + "N37 "), std::string::npos);
}

}  // namespace

namespace {

// A page of the item file damaged where the check at open does not look (a
// file beyond its limit): the listing meets it part way, and the "Program
// Halt" box says that the report printed is cut short.
TEST(ListingOverADamagedFile, TheHaltSaysTheReportIsCutShort) {
  TempDir files;
  {
    // This context lives only in the inner block, so it is gone before the file's bytes are
    // changed and a second context opens the file.
    TestContext t("", files.path());
    t.open_files();
    ASSERT_TRUE(t.engine.begin_batch());
    for (int i = 0; i < 3000; ++i) {
      t.ctx.QVMASTER.clear();
      t.ctx.QVM.NUM = "N" + std::to_string(10000 + i);
      t.ctx.QVM.DESC = "Item";
      t.ctx.QVMASTER.add();
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }
  const std::string path = files.file("QVMASTER.DAT");
  // OFFSET 20 picks the 21st leaf page of the item table in page order, so that there are intact
  // pages for the listing to print first.
  const std::string page = sql_text(path, "SELECT pageno FROM dbstat WHERE name = 'QVM' AND pagetype = 'leaf' "
                                          "ORDER BY pageno LIMIT 1 OFFSET 20");
  ASSERT_FALSE(page.empty());
  std::string bytes = slurp(path);
  // SQLite numbers pages from 1, so page 30 would start at byte 29 x 4096 = 118784. The
  // replacement is as long as the page, which keeps the file's size and its other pages as they
  // were.
  bytes.replace((std::stoul(page) - 1) * 4096, 4096, std::string(4096, '\x5a'));
  spit(path, bytes);

  TestContext t("", files.path());
  // Has to come before open_files: with a limit of 0 the check at open passes over the file, and
  // the damage is first met while the listing reads.
  t.engine.quick_check_up_to(0);
  t.open_files();
  ASSERT_EQ(t.ctx.QVMASTER.error_code(), 0) << t.ctx.QVMASTER.error();
  t.ctx.engine.on_disk_failure([&](int code, const std::string& text) { t.ctx.screen.halt(code, text); });
  std::string box;
  // The function runs as the first scripted key, while the box is still on the screen, and copies
  // its text; the Enter after it then answers the box.
  t.keys.add({std::function<void()>([&] {
                for (int r = 1; r <= kScreenRows; ++r) box += trimmed(t.ctx.screen.text(r, 1, kScreenCols)) + "\n";
              }),
              key::Enter});
  int status = 0;
  // The halt leaves MASTLIST by throwing ProgramEnd. Had the listing run to its end, status would
  // still be 0 and the check for 3 would fail.
  t.keys.run([&] {
    try {
      MASTLIST(t.ctx);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  });
  EXPECT_EQ(status, 3);
  EXPECT_NE(box.find("Program Halt"), std::string::npos) << box;
  EXPECT_NE(box.find("DATA FILE IS DAMAGED"), std::string::npos) << box;
  EXPECT_NE(box.find("The report being printed ends here: its last page is cut short"), std::string::npos) << box;
}

}  // namespace
