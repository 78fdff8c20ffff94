// The history tables through the headless screen: F5 in the cost item table
// and in the transaction table, what each shows and in which order, and the
// keys a read-only table leaves alone.

#include "tables_and_forms/histabl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "context/context.h"
#include "support/screen_checks.h"
#include "support/test_context.h"
#include "tables_and_forms/mastabl.h"
#include "tables_and_forms/trantabl.h"

namespace {

// From the main menu's "Cost Items" the item table opens at row 2, column 8;
// its list starts at screen row 6, column 10. The item history opens
// centred below it at row 2, column 3 (75 wide); the posting history, 80
// wide, at row 2, column 1. Both lists start at screen row 6.
constexpr int kListTop = 6;
// A window column c is screen column left + c - 1, so the list's first field, at window column 4,
// shows at column 6 in the item history and at column 4 in the posting history.
constexpr int kItemHistoryLeft = 3, kPostingHistoryLeft = 1;

// Opens the data files and stores items A1 and B2 before each test. The helpers add history
// records straight to the files and read the lists back as text from the screen. A test queues its
// whole script of keys and checks first; nothing happens until run() opens the table, and each
// check then sees the screen as the keys before it left it.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    // The item table is placed by the area current when it opens, and item_bar() and both left
    // columns count on the place this one gives.
    ctx.screen.set_current_area({9, 34, 1, 12});
    // Both items have the same description, so only the number can keep their histories apart.
    for (const char* num : {"A1", "B2"}) {
      ctx.QVMASTER.clear();
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = "Diesel";
      ctx.QVMASTER.add();
      // A fatal failure here makes GoogleTest skip the test body, so no script runs against a
      // half-filled file.
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    }
  }

  // Adds one posted transaction. The reference is made from the entry number, so entry 3 shows as
  // R3.
  void posted(int run, Date on, int ntry, Date dat, const char* item, double qty, double amt) {
    ctx.QVHIST.clear();
    ctx.QVH.RUN = run;
    ctx.QVH.PSTDAT = on;
    ctx.QVH.NTRY = static_cast<std::int16_t>(ntry);
    ctx.QVH.DAT = dat;
    ctx.QVH.REF = "R" + std::to_string(ntry);
    ctx.QVH.ITMNO = item;
    // ITEMHIST limits the history by number and description together; keys compare with letters
    // folded, so DIESEL is still found for Diesel.
    ctx.QVH.ITMDSC = "DIESEL";  // as typed into the transaction: the item all the same
    ctx.QVH.QTY = qty;
    ctx.QVH.AMT = amt;
    ctx.QVHIST.add();
    ASSERT_EQ(ctx.QVHIST.error_code(), 0);
  }

  // Adds one closed period, dated by its reset and holding the quantity and amount totals given.
  void closed(int run, Date on, const char* item, double qty, double amt) {
    ctx.QVCLOSE.clear();
    ctx.QVC.RUN = run;
    ctx.QVC.RSTDAT = on;
    ctx.QVC.NUM = item;
    ctx.QVC.DESC = "Diesel";
    ctx.QVC.PDQTY = qty;
    ctx.QVC.PDAMT = amt;
    ctx.QVCLOSE.add();
    ASSERT_EQ(ctx.QVCLOSE.error_code(), 0);
  }

  /// Two postings and a reset between them, for both items.
  void two_postings_and_a_reset() {
    // Run 1 has entries of both items, so A1's history must leave out entry 2. The negative
    // figures of run 2 show the trailing minus.
    posted(1, 82510, 1, 82500, "A1", 2, 20);
    posted(1, 82510, 2, 82501, "B2", 1, 10);
    posted(1, 82510, 3, 82502, "A1", 5, 50);
    closed(1, 82520, "A1", 7, 70);
    closed(1, 82520, "B2", 1, 10);
    posted(2, 82530, 1, 82525, "A1", -1.5, -15);
  }

  /// List row r of a history table, trailing blanks taken off.
  std::string row(int left, int r, int width) const {
    // Row 1 is screen row 6; left + 3 skips the frame and the list's blank first column.
    return trimmed(ctx.screen.text(kListTop + r - 1, left + 3, width));
  }
  // The texts of the page's rows from the top, blank rows left out, so the size counts the entries
  // shown and an empty list gives an empty vector.
  std::vector<std::string> rows(int left, int width) const {
    std::vector<std::string> out;
    for (int r = 1; r <= kPageSize; ++r) {
      std::string shown = row(left, r, width);
      if (!shown.empty()) out.push_back(shown);
    }
    return out;
  }
  // The widths run from window column 4 to the end of the amount: 61 + 13 - 1 = 73 gives 70
  // positions, and 67 + 13 - 1 = 79 gives 76 in the posting history.
  std::vector<std::string> item_rows() const { return rows(kItemHistoryLeft, 70); }
  std::vector<std::string> posting_rows() const { return rows(kPostingHistoryLeft, 76); }
  /// The cost item table's row under the bar (1 to 18), 0 for none.
  int item_bar() const {
    for (int r = 1; r <= kPageSize; ++r) {
      // Screen column 10 is the list's first column, window column 3 of a window at column 8. It
      // holds no text, but the bar colours it too.
      if (ctx.screen.at(kListTop + r - 1, 10).attr == reverse(0x70)) return r;
    }
    return 0;
  }

  TestContext t;
  // Refers into t, so it has to be declared after it.
  Context& ctx = t.ctx;
};

// The item history's columns: posted, entry, date, reference, quantity,
// amount.
const std::vector<std::string> kA1History = {
    "12/13/26    1 12/08/26 R1                          1.50-        15.00-",
    "11/23/26    1 11/13/26 R1                          2.00         20.00",
    "11/23/26    3 11/15/26 R3                          5.00         50.00",
    "12/03/26               Period closed               7.00         70.00",
};

// Closed periods follow all transactions whatever their dates: A1's reset of 12/03/26 stands below
// the posting of 11/23/26.
TEST_F(HistoryTest, F5ShowsTheItemsPostedTransactionsNewestFirstThenItsClosedPeriods) {
  two_postings_and_a_reset();
  t.keys.add({key::F(5), [&] {
                EXPECT_TRUE(screen_shows(ctx.screen, "HISTORY OF A1      Diesel"));
                EXPECT_EQ(item_rows(), kA1History);
              },
              key::Esc});
  // Esc has closed only the history; Down then puts B2 under the bar, and F5 must take its item
  // from there.
  t.keys.add({[&] { EXPECT_EQ(item_bar(), 1); }, key::Down, key::F(5)});
  t.keys.add({[&] {
                EXPECT_TRUE(screen_shows(ctx.screen, "HISTORY OF B2      Diesel"));
                EXPECT_EQ(item_rows(), (std::vector<std::string>{
                                           "11/23/26    2 11/14/26 R2                          1.00         10.00",
                                           "12/03/26               Period closed               1.00         10.00",
                                       }));
              },
              key::Esc});
  // Back in the item table, the bar on the item it was on.
  t.keys.add({[&] {
                EXPECT_FALSE(screen_shows(ctx.screen, "HISTORY OF"));
                EXPECT_TRUE(screen_shows(ctx.screen, "COST ITEMS"));
                EXPECT_EQ(item_bar(), 2);
              },
              key::Esc});
  t.run(MASTABL);
}

TEST_F(HistoryTest, InsDelAndEnterChangeNothingInAHistory) {
  two_postings_and_a_reset();
  t.keys.add({key::F(5), key::Ins, key::Del, key::Enter, key::CtrlEnter});
  t.keys.add({[&] {
                EXPECT_TRUE(screen_shows(ctx.screen, "HISTORY OF A1"));
                EXPECT_EQ(item_rows(), kA1History);
              },
              key::Esc, key::Esc});
  // The first Esc leaves the history, the second the item table.
  t.run(MASTABL);
  EXPECT_EQ(ctx.QVHIST.records(), 4);
  EXPECT_EQ(ctx.QVCLOSE.records(), 2);
  EXPECT_EQ(ctx.QVMASTER.records(), 2);
}

// Unlike the item table, which opens its add form on an empty file, a read-only table stays open
// with no rows, and moving in it does nothing.
TEST_F(HistoryTest, AnItemWithNoHistoryShowsAnEmptyList) {
  t.keys.add({key::F(5), [&] {
                EXPECT_TRUE(screen_shows(ctx.screen, "HISTORY OF A1"));
                EXPECT_TRUE(item_rows().empty());
              },
              key::Down, key::PgDn, key::Esc, key::Esc});
  t.run(MASTABL);
}

// 20 transactions and 2 closed periods make 22 rows. The first page holds entries 1 to 18; PgDn
// shows the last 18 rows, which are rows 5 to 22: entries 5 to 20, then both periods, the newer
// one first.
TEST_F(HistoryTest, AHistoryLongerThanAPageGoesOnIntoTheClosedPeriods) {
  for (int i = 1; i <= 20; ++i) posted(1, 82510, i, 82500, "A1", i, 10 * i);
  closed(1, 82520, "A1", 210, 2100);
  closed(2, 82530, "A1", 0, 0.5);
  t.keys.add({key::F(5), [&] {
                const auto shown = item_rows();
                ASSERT_EQ(shown.size(), 18u);
                // 22 characters cover the posting date, the entry number and the transaction date:
                // 8 + 1 + 4 + 1 + 8.
                EXPECT_EQ(shown.front().substr(0, 22), "11/23/26    1 11/13/26");
                EXPECT_EQ(shown.back().substr(0, 22), "11/23/26   18 11/13/26");
              },
              key::PgDn, [&] {
                const auto shown = item_rows();
                ASSERT_EQ(shown.size(), 18u);
                EXPECT_EQ(shown.front().substr(0, 22), "11/23/26    5 11/13/26");
                EXPECT_EQ(shown[15].substr(0, 22), "11/23/26   20 11/13/26");
                EXPECT_EQ(shown[16], "12/13/26               Period closed               0.00          0.50");
                EXPECT_EQ(shown[17], "12/03/26               Period closed             210.00       2100.00");
              },
              key::Esc, key::Esc});
  t.run(MASTABL);
}

TEST_F(HistoryTest, F5DoesNothingInTheItemLookUp) {
  two_postings_and_a_reset();
  ctx.ACTION = action::lookup;
  // A look-up starts from the number and description in the buffer; blanks sort before A1, so the
  // table opens on the first item.
  ctx.QVMASTER.clear();
  t.keys.add({key::F(5), [&] {
                EXPECT_FALSE(screen_shows(ctx.screen, "HISTORY OF"));
                EXPECT_TRUE(screen_shows(ctx.screen, "COST ITEMS"));
              },
              key::Esc});
  t.run(MASTABL);
}

TEST_F(HistoryTest, F5InTheTransactionTableShowsEveryPostedTransactionNewestRunFirst) {
  two_postings_and_a_reset();
  ctx.QVTRANS.clear();
  ctx.QVT.NTRY = 7;
  ctx.QVT.ITMNO = "A1";
  ctx.QVT.ITMDSC = "Diesel";
  ctx.QVTRANS.add();
  ctx.screen.set_current_area({12, 58, 1, 9});
  t.keys.add({key::F(5), [&] {
                EXPECT_TRUE(screen_shows(ctx.screen, "POSTED TRANSACTIONS"));
                // Run 2 comes before run 1, but entries within a run go upwards. Both items are
                // listed, and the resets are not, since this table reads QVHIST alone.
                EXPECT_EQ(posting_rows(), (std::vector<std::string>{
                                              "12/13/26    1 12/08/26 R1                   A1            1.50-       15.00-",
                                              "11/23/26    1 11/13/26 R1                   A1            2.00        20.00",
                                              "11/23/26    2 11/14/26 R2                   B2            1.00        10.00",
                                              "11/23/26    3 11/15/26 R3                   A1            5.00        50.00",
                                          }));
              },
              key::Esc,
              [&] {
                // Needed beside the next check, as the history's own title also contains
                // TRANSACTIONS.
                EXPECT_FALSE(screen_shows(ctx.screen, "POSTED TRANSACTIONS"));
                EXPECT_TRUE(screen_shows(ctx.screen, "TRANSACTIONS"));
              },
              key::Esc});
  t.run(TRANTABL);
}

}  // namespace
