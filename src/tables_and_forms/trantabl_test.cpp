// The transaction table as the transactions menu's "Entries" opens it, with
// the transaction form and the cost item look-up behind it.

#include "tables_and_forms/trantabl.h"

#include <gtest/gtest.h>

#include <string>

#include "base/keys.h"
#include "context/context.h"
#include "support/screen_checks.h"
#include "support/test_context.h"

namespace {

/// A list row as shown from the No. column to the end of the Amount: the
/// five columns as they are shown, one blank between each.
std::string line(std::string no, std::string ref, std::string date, std::string qty, std::string amt) {
  ref.resize(20, ' ');
  return no + " " + ref + " " + date + " " + qty + " " + amt;
}

// Below the transactions menu's "Entries" (row 12, column 58, 9 wide) the
// window opens centred, at row 2, column 7: window row r is screen row r + 1
// and window column c screen column c + 6.
constexpr int kTop = 2, kLeft = 7;

class TrantablTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    ctx.LAST_DATE = kTestToday;  // as the title screen sets it
    ctx.screen.set_current_area({12, 58, 1, 9});
    for (auto [num, desc, unit] : {std::tuple{"A1", "BOLTS", "KG"}, std::tuple{"B2", "NUTS", "PCS"}}) {
      ctx.QVMASTER.clear();
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = desc;
      ctx.QVM.UNIT = unit;
      ctx.QVMASTER.add();
    }
    ctx.QVMASTER.clear();
  }

  /// Transactions first..last (skipping `gap`), each with a quantity of its
  /// number, an amount of ten times it, reference "R" and its number, and
  /// item A1.
  void add_entries(int first, int last, int gap = 0) {
    ASSERT_TRUE(t.engine.begin_batch());
    for (int i = first; i <= last; ++i) {
      if (i == gap) continue;
      ctx.QVTRANS.clear();
      ctx.QVT.NTRY = static_cast<std::int16_t>(i);
      ctx.QVT.REF = "R" + std::to_string(i);
      ctx.QVT.DAT = kTestToday;
      ctx.QVT.ITMNO = "A1";
      ctx.QVT.ITMDSC = "BOLTS";
      ctx.QVT.UNIT = "KG";
      ctx.QVT.QTY = i;
      ctx.QVT.AMT = 10.0 * i;
      ctx.QVTRANS.add();
      ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }

  /// List row r (1 to 18) from the No. column to the end of the Amount.
  std::string row(int r) const { return ctx.screen.text(kTop + 4 + r - 1, kLeft + 3, 61); }
  /// The entry number shown on list row r.
  std::string entry(int r) const { return ctx.screen.text(kTop + 4 + r - 1, kLeft + 3, 4); }
  /// The row under the bar, 0 when none is drawn.
  int bar() const {
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(kTop + 4 + r - 1, kLeft + 2).attr == reverse(0x70)) return r;
    }
    return 0;
  }
  /// A check step: the first and last entry numbers of the page and the one
  /// under the bar, as shown.
  std::function<void()> expect_page(std::string first, std::string last, int bar_row, std::string under_bar) {
    return [=, this] {
      EXPECT_EQ(entry(1), first);
      EXPECT_EQ(entry(18), last);
      EXPECT_EQ(bar(), bar_row);
      EXPECT_EQ(entry(bar_row), under_bar);
    };
  }
  /// Keys: the field emptied, `text` typed and the field completed.
  void retype(const std::string& text) {
    t.keys.add(key::CtrlHome);
    t.keys.type(text);
    t.keys.add(key::Enter);
  }
  /// The stored transaction `entry`; false when there is none.
  bool stored(std::int16_t entry) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = entry;
    ctx.QVTRANS.get(QVT::QVTRN);
    return ctx.QVTRANS.error_code() == 0;
  }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(TrantablTest, WindowLooksAsDrawn) {
  add_entries(1, 3);
  t.keys.add({[this] {
                const Screen& s = ctx.screen;
                expect_cells(s, kTop, kLeft, {
                    {1, 1, 201, 0x40},  {1, 2, 205, 0x40},  {1, 67, 187, 0x40},  // frame top
                    {2, 1, 186, 0x40},  {2, 2, ' ', 0x4e},  {2, 67, 186, 0x40},  // title line
                    {2, 4, ' ', 0x07},  {2, 7, ' ', 0x07},  {2, 8, ' ', 0x4e},   // locator box
                    {2, 28, 'T', 0x4b}, {2, 39, 'S', 0x4b}, {2, 40, ' ', 0x4f},  // title
                    {2, 41, ' ', 0x4e},
                    {3, 1, 186, 0x40},  {3, 4, 'N', 0x4e},  {3, 67, 186, 0x40},  // headings
                    {4, 1, 204, 0x40},  {4, 30, 205, 0x40}, {4, 67, 185, 0x40},  // separator
                    {5, 1, 186, 0x40},  {5, 2, ' ', 0x4e},  {22, 66, ' ', 0x4e},
                    {5, 3, ' ', 0x07},  {5, 65, ' ', 0x07},                      // the bar on row 1
                    {6, 3, ' ', 0x70},  {22, 65, ' ', 0x70},                     // the list
                    {23, 1, 200, 0x40}, {23, 67, 188, 0x40},                     // frame bottom
                });
                EXPECT_EQ(s.text(kTop + 1, kLeft + 27, 12), "TRANSACTIONS");
                EXPECT_EQ(s.text(kTop + 2, kLeft + 3, 60),
                          "No.  Reference              Date      Quantity        Amount");
                EXPECT_EQ(row(3), line("   3", "R3", "12/20/26", "       3.00 ", "       30.00 "));
                EXPECT_EQ(trimmed(row(4)), "");
                // Past the locator sentinel the cursor waits in the box.
                EXPECT_TRUE(s.cursor().visible);
                EXPECT_EQ(s.cursor().row, kTop + 1);
                EXPECT_EQ(s.cursor().col, kLeft + 3);
              },
              key::Esc});
  t.run(TRANTABL);
  EXPECT_EQ(ctx.ACTION, action::none);
}

TEST_F(TrantablTest, RowsShowTheirFormats) {
  struct Case {
    std::int16_t entry;
    Date date;
    double qty, amt;
    std::string shown;
  };
  const Case cases[] = {
      {7, day_number(1990, 1, 5), -3.5, 12.5,
       line("   7", "INV", " 1/05/90", "       3.50-", "       12.50 ")},
      {8, 0, 0, -0.004, line("   8", "INV", "  /  /  ", "       0.00 ", "        0.00-")},
      {9999, day_number(2026, 12, 20), 99999999.99, 1e9,
       line("9999", "INV", "12/20/26", "99999999.99 ", "*************")},
      {12345, day_number(2026, 12, 20), 1, 1,
       line("****", "INV", "12/20/26", "       1.00 ", "        1.00 ")},
  };
  for (const Case& c : cases) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = c.entry;
    ctx.QVT.REF = "INV";
    ctx.QVT.DAT = c.date;
    ctx.QVT.QTY = c.qty;
    ctx.QVT.AMT = c.amt;
    ctx.QVTRANS.add();
  }
  t.keys.add({[&, this] {
                for (int r = 0; r < 4; ++r) EXPECT_EQ(row(r + 1), cases[r].shown) << cases[r].entry;
              },
              key::Esc});
  t.run(TRANTABL);
}

TEST_F(TrantablTest, AnEmptyJournalOpensTheAddForm) {
  // The form opens at once over the table; Esc leaves both, and the form
  // has used up its entry number.
  t.keys.add({[this] {
                EXPECT_TRUE(screen_shows(ctx.screen, "TRANSACTIONS"));
                EXPECT_TRUE(screen_shows(ctx.screen, "*** TRANSACTION ***"));
                EXPECT_TRUE(screen_shows(ctx.screen, "Record will be Added"));
              },
              key::Esc});
  t.run(TRANTABL);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVTRANS.records(), 0);
  EXPECT_EQ(ctx.LAST_ENTRY, 1);
  EXPECT_FALSE(screen_shows(ctx.screen, "TRANSACTION"));
}

TEST_F(TrantablTest, AddChangeAndDeleteRebuildThePage) {
  // Transactions 1 to 30 without 5, entered earlier in this run.
  add_entries(1, 30, 5);
  ctx.LAST_ENTRY = 30;
  // A new transaction takes the next number: the last page, bar on it.
  t.keys.add(key::Ins);
  t.keys.add({key::Enter, key::Enter});
  t.keys.type("INV 31");
  t.keys.add({key::Enter, key::Down, key::Enter});  // the item table: B2
  retype("4");
  retype("20");
  t.keys.add(expect_page("  14", "  31", 18, "  31"));
  // Entry 5 typed over the proposal: the page starts at it.
  t.keys.add(key::Ins);
  retype("5");
  t.keys.add({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // the item table on B2
  t.keys.add(expect_page("   5", "  22", 1, "   5"));
  // Change entry 7 (row 3): its item becomes B2 and its quantity -1.5.
  t.keys.add({key::Down, key::Down, key::Enter, key::Enter, key::Enter, key::Enter,
              key::Down, key::Enter});  // the item table opens on A1, entry 7's item
  retype("-1.5");
  t.keys.add({key::Enter, expect_page("   7", "  24", 1, "   7"), [this] {
                EXPECT_EQ(row(1), line("   7", "R7", "12/20/26", "       1.50-", "       70.00 "));
              }});
  // Delete entry 8 (row 2): the page from the same first record.
  t.keys.add({key::Down, key::Del, [this] { EXPECT_TRUE(screen_shows(ctx.screen, "Press Enter to Delete")); },
              key::Enter,
              expect_page("   7", "  25", 2, "   9"), key::Esc});
  t.run(TRANTABL);

  EXPECT_EQ(ctx.QVTRANS.records(), 30);
  EXPECT_FALSE(stored(8));
  ASSERT_TRUE(stored(31));
  EXPECT_EQ(ctx.QVT.REF, "INV 31");
  EXPECT_EQ(ctx.QVT.ITMNO, "B2");
  EXPECT_EQ(ctx.QVT.QTY, 4);
  EXPECT_EQ(ctx.QVT.AMT, 20);
  ASSERT_TRUE(stored(5));
  EXPECT_EQ(ctx.QVT.REF, "INV 31");
  EXPECT_EQ(ctx.QVT.ITMNO, "B2");
  ASSERT_TRUE(stored(7));
  EXPECT_EQ(ctx.QVT.ITMNO, "B2");
  EXPECT_EQ(ctx.QVT.ITMDSC, "NUTS");
  EXPECT_EQ(ctx.QVT.UNIT, "PCS");
  EXPECT_EQ(ctx.QVT.QTY, -1.5);
}

TEST_F(TrantablTest, AFullJournal) {
  // Every entry number from 1 to 32,767 is taken; the numbers above 9999
  // show as asterisks.
  add_entries(1, 32767);
  ctx.LAST_ENTRY = 32767;
  t.keys.add({key::CtrlPgDn, expect_page("****", "****", 18, "****"), [this] {
                EXPECT_EQ(row(18), line("****", "R32767", "12/20/26", "   32767.00 ", "   327670.00 "));
              },
              // The locator takes four characters: 9999 at most.
              '9', '9', '9', '9', expect_page("9999", "****", 1, "9999"),
              // The add form proposes 32,767 again, which is taken; the form
              // is left and the table is as it was.
              key::Ins, key::Enter, [this] { EXPECT_TRUE(screen_shows(ctx.screen, "DUPLICATE NOT ALLOWED")); },
              key::Esc,
              expect_page("9999", "****", 1, "9999"), key::Esc});
  t.run(TRANTABL);
  EXPECT_EQ(ctx.QVTRANS.records(), 32767);
  EXPECT_EQ(ctx.LAST_ENTRY, 32767);
}

}  // namespace
