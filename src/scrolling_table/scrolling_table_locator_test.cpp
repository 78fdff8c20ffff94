// The scrolling table's locator, driven through the cost item table and the
// transaction table.

#include "scrolling_table/scrolling_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/keys.h"
#include "support/group_table_fixture.h"
#include "support/test_context.h"
#include "tables_and_forms/mastabl.h"
#include "tables_and_forms/trantabl.h"

namespace {

// The locator: typed text goes into the key's first field and the page moves
// to the first record at or after it.
class ItemLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    ctx.screen.set_current_area({11, 34, 1, 13});  // the window opens at row 2, column 8
    ASSERT_TRUE(t.engine.begin_batch());
    for (int i = 1; i <= 40; ++i) {
      char num[16];
      std::snprintf(num, sizeof num, "%c%02d", i <= 20 ? 'A' : 'B', i <= 20 ? i : i - 20);
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = "ITEM " + std::to_string(i);
      ctx.QVMASTER.add();
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }

  void run() {
    TableSpec spec = cost_item_table(ctx);
    spec.form = [](Context&) { FAIL() << "no form expected"; };
    t.run([&](Context& c) { run_table(c, spec); });
  }

  std::string box() const { return ctx.screen.text(3, 11, 7); }
  std::string row(int r) const { return trimmed(ctx.screen.text(5 + r, 11, 7)); }
  int bar() const {
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(5 + r, 10).attr == reverse(0x70)) return r;
    }
    return 0;
  }
  /// A check step: the box, the cursor after the typed text, the first
  /// row and the bar's row with the record under it.
  std::function<void()> expect(std::string typed, std::string first, int bar_row, std::string under_bar) {
    return [=, this] {
      EXPECT_EQ(box(), typed + std::string(7 - typed.size(), ' '));
      EXPECT_TRUE(ctx.screen.cursor().visible);
      EXPECT_EQ(ctx.screen.cursor().row, 3);
      EXPECT_EQ(ctx.screen.cursor().col, 11 + static_cast<int>(typed.size()));
      EXPECT_EQ(row(1), first);
      EXPECT_EQ(bar(), bar_row);
      EXPECT_EQ(row(bar_row), under_bar);
    };
  }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(ItemLocatorTest, TypingAndBackspaceLocate) {
  t.keys.add({expect("", "A01", 1, "A01"),
              'A', expect("A", "A01", 1, "A01"),
              '1', expect("A1", "A10", 1, "A10"),
              key::Backspace, expect("A", "A01", 1, "A01"),
              key::Backspace, expect("", "A01", 1, "A01"),
              'b', '1', expect("b1", "B03", 8, "B10"),
              // A key other than typing empties the locator.
              key::PgUp, expect("", "A05", 8, "A12"),
              key::Esc});
  run();  // Esc on the list leaves the table
}

TEST_F(ItemLocatorTest, LeftOnRowOneStartsTheLocatorAgain) {
  // Back on the locator sentinel the typed text stays shown, but the next
  // character starts a new text.
  t.keys.add({'A', '1', key::Left, [this] {
                EXPECT_EQ(box(), "A1     ");
                EXPECT_EQ(ctx.screen.cursor().col, 11);
                EXPECT_EQ(bar(), 1);
              },
              'B', expect("B", "B01", 1, "B01"), key::Esc});
  run();
}

TEST_F(ItemLocatorTest, AFullLocatorIgnoresMoreTyping) {
  t.keys.add({'A', '1', '0', ' ', 'X', 'Y', 'Z', expect("A10 XYZ", "A11", 1, "A11"),
              '9', expect("A10 XYZ", "A11", 1, "A11"),
              [this] { EXPECT_EQ(t.display.beeps, 0); },
              key::Backspace, expect("A10 XY", "A11", 1, "A11"), key::Esc});
  run();
}

TEST_F(ItemLocatorTest, TextAfterTheLastItemShowsTheLastPage) {
  t.keys.add({'Z', expect("Z", "B03", 18, "B20"), key::Esc});
  run();
}

TEST_F(ItemLocatorTest, TypingAheadLocatesOnceForTheWholeRun) {
  // No pause between the keys: the locate waits for the last of them. A
  // locate ends with a page fill, which clears the buffer, so the item number
  // each key finds in the buffer tells whether the key before it located.
  std::vector<std::string> found;
  TableSpec spec = cost_item_table(ctx);
  spec.form = [](Context&) {};
  spec.locator_target = [&found](Context& c, std::string_view text) {
    found.push_back(trimmed(c.QVM.NUM.str()));
    c.QVM.NUM = text;
  };
  t.keys.add({'B', '1', '5', expect("B15", "B03", 13, "B15"), 'X', key::Esc});
  t.run([&](Context& c) { run_table(c, spec); });
  EXPECT_EQ(found, (std::vector<std::string>{"", "B", "B1", ""}));
}

TEST_F(ItemLocatorTest, TypingAheadPutsOffOnlyTheLocate) {
  // Typing that follows another key at once waits for nothing but the
  // locate: the key before it still does what it does (here Enter opens
  // the form on the highlighted item).
  std::vector<std::string> changed;
  TableSpec spec = cost_item_table(ctx);
  spec.form = [&changed](Context& c) { changed.push_back(trimmed(c.QVM.NUM.str())); };
  t.keys.add({key::Down, key::Enter, 'B', '1', '5', expect("B15", "B03", 13, "B15"), key::Esc});
  t.run([&](Context& c) { run_table(c, spec); });
  EXPECT_EQ(changed, (std::vector<std::string>{"A02"}));
}

TEST_F(ItemLocatorTest, EqualNumbersLocateTheSmallerDescriptionFirst) {
  for (const char* desc : {"ZETA", "ALPHA"}) {
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = "A05";
    ctx.QVM.DESC = desc;
    ctx.QVMASTER.add();
  }
  t.keys.add({'A', '0', '5', [this] {
                EXPECT_EQ(row(bar()), "A05");
                EXPECT_EQ(trimmed(ctx.screen.text(5 + bar(), 19, 25)), "ALPHA");
              },
              key::Esc});
  run();
}

TEST(EntryLocatorTest, TypedDigitsAreAWholeNumber) {
  TestContext t;
  t.open_files();
  Context& ctx = t.ctx;
  for (int i = 1; i <= 30; ++i) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = static_cast<std::int16_t>(i);
    ctx.QVTRANS.add();
  }
  // The window opens at row 2, column 7: list row r is screen row 5 + r.
  auto entry_at = [&](int r) { return trimmed(ctx.screen.text(5 + r, 10, 4)); };
  auto bar = [&] {
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(5 + r, 9).attr == reverse(0x70)) return r;
    }
    return 0;
  };
  t.keys.add({'2', '5', [&] {
                EXPECT_EQ(ctx.screen.text(3, 10, 4), "25  ");
                EXPECT_EQ(entry_at(1), "  13");
                EXPECT_EQ(bar(), 13);
                EXPECT_EQ(entry_at(13), "  25");
              },
              '0', '0', '1', [&] { EXPECT_EQ(ctx.screen.text(3, 10, 4), "2500"); },
              key::Backspace, key::Backspace, key::Backspace, [&] {
                EXPECT_EQ(ctx.screen.text(3, 10, 4), "2   ");
                EXPECT_EQ(entry_at(1), "   2");
                EXPECT_EQ(bar(), 1);
              },
              key::Backspace, '9', [&] {
                EXPECT_EQ(entry_at(1), "   9");
                EXPECT_EQ(entry_at(18), "  26");
                EXPECT_EQ(bar(), 1);
              },
              // Not a number: 0, the first entry.
              key::Backspace, 'X', [&] {
                EXPECT_EQ(entry_at(1), "   1");
                EXPECT_EQ(bar(), 1);
              },
              key::Esc});
  ctx.screen.set_current_area({11, 34, 1, 13});
  TableSpec spec = transaction_table(ctx);
  spec.form = [](Context&) { FAIL() << "no form expected"; };
  t.run([&](Context& c) { run_table(c, spec); });
}

}  // namespace
