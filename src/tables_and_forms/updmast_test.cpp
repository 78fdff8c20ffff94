// The cost item form: its window, the checks on number and description, the
// group picked through the group table and the unit that follows it, and
// what a change keeps.

#include "tables_and_forms/updmast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "context/context.h"
#include "support/screen_checks.h"
#include "support/test_context.h"

namespace {

// Below the area set in run() the form opens at row 6, column 37: window row
// r is screen row r + 5 and window column c screen column c + 36.
constexpr int kTop = 6, kLeft = 37;
int screen_row(int r) { return kTop + r - 1; }
int screen_col(int c) { return kLeft + c - 1; }

// Where each field lies, window row and column, with its width.
struct Place {
  int row, col, width;
};
constexpr Place kNumber{5, 13, 7}, kDesc{6, 13, 25}, kDate{7, 13, 8}, kGroup{8, 13, 20}, kUnit{9, 13, 4},
    kPdQty{11, 23, 12}, kPdAmt{12, 22, 13}, kTdQty{14, 23, 12}, kTdAmt{15, 22, 13}, kMessage{3, 6, 30};

class UpdmastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    const std::pair<const char*, const char*> groups[] = {{"Fuel", "L"}, {"Hardware", "PCS"}, {"Steel", "KG"}};
    for (auto [desc, unit] : groups) {
      ctx.QVG.DESC = desc;
      ctx.QVG.UNIT = unit;
      ctx.QVGROUP.add();
      ASSERT_EQ(ctx.QVGROUP.error_code(), 0);
    }
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = "A1";
    ctx.QVM.DESC = "Steel rod";
    ctx.QVM.DAT = kTestToday;
    ctx.QVM.GRP = "Steel";
    ctx.QVM.UNIT = "KG";
    ctx.QVM.PDQTY = 2;
    ctx.QVM.PDAMT = 30;
    ctx.QVM.TDQTY = 5;
    ctx.QVM.TDAMT = 75;
    ctx.QVM.FUTRL = 7.5;
    ctx.QVM.FUT = "X";
    ctx.QVMASTER.add();
    ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    // The group buffer holds some other group than the item's, as it may
    // when the form opens.
    ctx.QVGROUP.clear();
    ctx.QVG.DESC = "Fuel";
    ctx.QVGROUP.get(QVG::QVGRP);
  }

  /// Runs the form as the cost item table calls it: cleared buffer for an
  /// add, the item read (and current) for a change or delete.
  void run(std::int16_t request, const std::string& num = "", const std::string& desc = "") {
    if (request == action::add) {
      ctx.QVMASTER.clear();
    } else {
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = desc;
      ctx.QVMASTER.get(QVM::QVMAST);
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    }
    ctx.ACTION = request;
    ctx.screen.set_current_area({5, 10, 1, 27});
    t.run(UPDMAST);
  }

  std::string shown(Place p) const { return ctx.screen.text(screen_row(p.row), screen_col(p.col), p.width); }
  bool cursor_in(Place p) const {
    const CursorState& c = ctx.screen.cursor();
    return c.visible && c.row == screen_row(p.row) && c.col >= screen_col(p.col) &&
           c.col < screen_col(p.col) + p.width;
  }
  bool screen_shows(std::string_view text) const { return ::screen_shows(ctx.screen, text); }
  /// A check step: the group table is open (or not).
  std::function<void()> group_table_open(bool open) {
    return [=, this] { EXPECT_EQ(screen_shows("GROUPS"), open); };
  }

  /// The stored item with this number and description, or none.
  std::optional<QVM> stored(const std::string& num, const std::string& desc) {
    ctx.QVM.NUM = num;
    ctx.QVM.DESC = desc;
    ctx.QVMASTER.get(QVM::QVMAST);
    if (ctx.QVMASTER.error_code() != 0) return std::nullopt;
    return ctx.QVM;
  }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(UpdmastTest, WindowLooksAsDrawn) {
  t.keys.add({[this] {
                const Screen& s = ctx.screen;
                expect_cells(s, kTop, kLeft, {
                    {1, 1, 201, 0x50},  {1, 20, 205, 0x50}, {1, 40, 187, 0x50},  // top border
                    {2, 1, 186, 0x50},  {2, 2, ' ', 0x5e},  {2, 40, 186, 0x50},
                    {4, 1, 204, 0x50},  {4, 20, 205, 0x50}, {4, 40, 185, 0x50},  // double joining line
                    {10, 1, 199, 0x50}, {10, 20, 196, 0x50}, {10, 40, 182, 0x50},  // single joining lines
                    {13, 1, 199, 0x50}, {13, 20, 196, 0x50}, {13, 40, 182, 0x50},
                    {16, 1, 200, 0x50}, {16, 40, 188, 0x50},                       // bottom border
                    {2, 11, ' ', 0x5e}, {2, 12, '*', 0x5a}, {2, 29, ' ', 0x5a}, {2, 30, ' ', 0x5e},  // title
                    {5, 4, 'N', 0x5e},  {15, 4, 'T', 0x5e},                        // labels
                    {5, 13, ' ', 0x70}, {5, 19, ' ', 0x70}, {5, 20, ' ', 0x5e},    // number, being edited
                    {6, 13, ' ', 0x5b}, {6, 37, ' ', 0x5b}, {6, 38, ' ', 0x5e},    // description
                    {8, 13, ' ', 0x5b}, {8, 32, ' ', 0x5b},                        // group name
                    {9, 13, 'L', 0x5b}, {9, 16, ' ', 0x5b}, {9, 17, ' ', 0x5e},    // unit
                    {11, 34, ' ', 0x5b}, {15, 34, ' ', 0x5b}, {15, 35, ' ', 0x5e},  // totals
                });
                EXPECT_EQ(s.text(screen_row(2), screen_col(12), 17), "*** COST ITEM ***");
                EXPECT_EQ(shown(kMessage), "     Record will be Added     ");
                for (int col = 6; col < 36; ++col) EXPECT_EQ(s.at(screen_row(3), screen_col(col)).attr, 0x5f);
                const std::pair<int, const char*> labels[] = {
                    {5, "Number"},           {6, "Desc"},          {7, "Date"},
                    {8, "Group"},            {9, "Unit"},          {11, "Period Quantity"},
                    {12, "Period Amount"},   {14, "To Date Quantity"}, {15, "To Date Amount"},
                };
                for (auto [row, label] : labels) {
                  const std::string l = label;
                  EXPECT_EQ(s.text(screen_row(row), screen_col(4), static_cast<int>(l.size()) + 1), l + " ");
                }
                EXPECT_EQ(shown(kDate), "  /  /  ");
                // A new item's group is blank; its unit is the group buffer's
                // (the refresh), here Fuel's.
                EXPECT_EQ(shown(kGroup), std::string(20, ' '));
                EXPECT_EQ(shown(kUnit), "L   ");
                EXPECT_EQ(shown(kPdQty), "       0.00 ");
                EXPECT_EQ(shown(kTdAmt), "        0.00 ");
                EXPECT_TRUE(cursor_in(kNumber));
              },
              key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);
}

// The number and description checks of a new item, against the item A1
// "Steel rod" on file.
TEST_F(UpdmastTest, NumberAndDescriptionChecks) {
  struct Case {
    const char* what;
    const char* num;   // typed into the number, then Enter
    const char* desc;  // typed into the description, then Enter (none: not reached)
    int beeps;
    Place cursor;  // where editing stands afterwards
    const char* message;
    const char* number_shown;
  };
  const Case cases[] = {
      {"blank number", "", nullptr, 1, kNumber, "Record will be Added", ""},
      {"blank description", "B2", "", 1, kDesc, "Record will be Added", "B2"},
      // The key folds letters: the description in other capitals is the same.
      {"same number and description", " a1", "STEEL ROD", 1, kDesc, "DUPLICATE NOT ALLOWED", "A1"},
      {"same number, other description", "A1", "Steel bar", 0, kDate, "Record will be Added", "A1"},
      {"other number, same description", "A2", "Steel rod", 0, kDate, "Record will be Added", "A2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.display.beeps = 0;
    t.keys.type(c.num);
    t.keys.add(key::Enter);
    if (c.desc) {
      t.keys.type(c.desc);
      t.keys.add(key::Enter);
    }
    t.keys.add({[&, this] {
                  EXPECT_EQ(t.display.beeps, c.beeps);
                  EXPECT_TRUE(cursor_in(c.cursor));
                  EXPECT_EQ(shown(kMessage), centred(c.message).str());
                  // The values typed stay on the screen.
                  EXPECT_EQ(trimmed(shown(kNumber)), c.number_shown);
                  if (c.desc) {
                    EXPECT_EQ(trimmed(shown(kDesc)), c.desc);
                  }
                },
                key::CtrlEsc});
    run(action::add);
    EXPECT_EQ(ctx.ACTION, action::add);
    EXPECT_EQ(ctx.QVMASTER.records(), 1);
  }
}

TEST_F(UpdmastTest, NewItemTakesThePickedGroupAndItsUnit) {
  // The number in capitals without its leading blanks; the description
  // without its leading blanks, its letters as typed.
  t.keys.type("  b2x");
  t.keys.add(key::Enter);
  t.keys.type("  Copper wire");
  t.keys.add(key::Enter);
  t.keys.type("12/20/26");
  t.keys.add({key::Enter,
              // The group table opens on the first group (the item has
              // none); Down picks Steel's row.
              group_table_open(true), key::Down, key::Down, key::Enter,
              [this] {
                EXPECT_FALSE(screen_shows("GROUPS"));
                EXPECT_EQ(trimmed(shown(kGroup)), "Steel");
                EXPECT_EQ(shown(kUnit), "KG  ");
                EXPECT_TRUE(cursor_in(kPdQty));
                EXPECT_EQ(shown(kNumber), "B2X    ");
              },
              key::CtrlHome});
  t.keys.type("-2.5");
  t.keys.add({key::Enter, [this] { EXPECT_EQ(shown(kPdQty), "       2.50-"); }, key::CtrlHome});
  t.keys.type("12.5");
  t.keys.add({key::Enter, key::Enter, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVMASTER.records(), 2);
  const std::optional<QVM> m = stored("B2X", "Copper wire");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->DESC, "Copper wire");
  EXPECT_EQ(m->DAT, kTestToday);
  EXPECT_EQ(m->GRP, "Steel");
  EXPECT_EQ(m->UNIT, "KG");
  EXPECT_EQ(m->PDQTY, -2.5);
  EXPECT_EQ(m->PDAMT, 12.5);
  EXPECT_EQ(m->TDQTY, 0);
  EXPECT_EQ(m->TDAMT, 0);
  EXPECT_EQ(m->FUTRL, 0);
  EXPECT_EQ(m->FUT, "");
}

TEST_F(UpdmastTest, TheTotalsTakeTypingInInsertMode) {
  // In each total: blank it, type 25, go home and type 1: inserted, 125.
  t.keys.add({key::Enter, key::Enter, key::Enter, key::Enter});  // to the group table, which picks Steel
  for (int field = 0; field < 4; ++field) {
    t.keys.add(key::CtrlHome);
    t.keys.type("25");
    t.keys.add(key::Home);
    t.keys.type("1");
    t.keys.add(key::Enter);
  }
  run(action::change, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::none);
  const std::optional<QVM> m = stored("A1", "Steel rod");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PDQTY, 125);
  EXPECT_EQ(m->PDAMT, 125);
  EXPECT_EQ(m->TDQTY, 125);
  EXPECT_EQ(m->TDAMT, 125);
}

// A date that is no real day never reaches the item: the form says so and
// stays on it, on Enter and within a Ctrl+Enter range alike.
TEST_F(UpdmastTest, ADateThatIsNoDayIsRefusedAndTheItemKeepsItsOwn) {
  auto refused = [this] {
    EXPECT_EQ(shown(kMessage), "       NOT A VALID DATE       ");
    EXPECT_EQ(shown(kDate), "12/32/26");
    // The cursor where the typing left it, after the last character.
    EXPECT_EQ(ctx.screen.cursor(), (CursorState{true, screen_row(kDate.row), screen_col(kDate.col) + 8}));
    EXPECT_FALSE(screen_shows("GROUPS"));
  };
  t.keys.add({key::Enter, key::Enter});
  t.keys.type("12/32/26");
  t.keys.add({key::Enter, refused, key::CtrlEnter, refused,
              // Esc puts the item's date back; the whole form then goes
              // through, the group table keeping Steel.
              key::Esc, [this] { EXPECT_EQ(shown(kDate), "12/20/26"); }, key::CtrlEnter, group_table_open(true),
              key::Enter});
  run(action::change, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(t.display.beeps, 2);
  const std::optional<QVM> m = stored("A1", "Steel rod");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->DAT, kTestToday);
}

// A new item's date and figures typed straight over what the form shows.
TEST_F(UpdmastTest, DatesAndFiguresAreTypedOverTheShownOnes) {
  t.keys.type("b2");
  t.keys.add(key::Enter);
  t.keys.type("Brass tube");
  t.keys.add(key::Enter);
  t.keys.type("3/5/27");
  t.keys.add({key::Enter, group_table_open(true), key::Enter});  // Fuel, the group in the buffer
  for (const char* figure : {"4", "10.5", "6", "21-"}) {
    t.keys.type(figure);
    t.keys.add(key::Enter);
  }
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  const std::optional<QVM> m = stored("B2", "Brass tube");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->DAT, day_number(2027, 3, 5));
  EXPECT_EQ(m->PDQTY, 4);
  EXPECT_EQ(m->PDAMT, 10.5);
  EXPECT_EQ(m->TDQTY, 6);
  EXPECT_EQ(m->TDAMT, -21);
}

TEST_F(UpdmastTest, ChangingOnlyTheTotalsWritesWithoutADuplicateMessage) {
  auto no_duplicate = [this] {
    EXPECT_EQ(shown(kMessage), "    Record will be Changed    ");
    EXPECT_EQ(t.display.beeps, 0);
  };
  t.keys.add({key::Enter, key::Enter, no_duplicate, key::Enter,
              // The group table opens on the item's group: Enter keeps it.
              key::Enter, no_duplicate, key::CtrlHome});
  t.keys.type("4");
  t.keys.add({key::Enter, key::Enter, key::CtrlHome});
  t.keys.type("-1");
  t.keys.add({key::Enter, no_duplicate, key::Enter});
  run(action::change, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVMASTER.records(), 1);
  const std::optional<QVM> m = stored("A1", "Steel rod");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PDQTY, 4);
  EXPECT_EQ(m->PDAMT, 30);
  EXPECT_EQ(m->TDQTY, -1);
  EXPECT_EQ(m->TDAMT, 75);
  EXPECT_EQ(m->GRP, "Steel");
  EXPECT_EQ(m->UNIT, "KG");
  EXPECT_EQ(m->DAT, kTestToday);
  // Not on the form: kept as stored.
  EXPECT_EQ(m->FUTRL, 7.5);
  EXPECT_EQ(m->FUT, "X");
}

TEST_F(UpdmastTest, ChangingTheKeyToAnotherItemsIsRefused) {
  ctx.QVMASTER.clear();
  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "Anchor";
  ctx.QVMASTER.add();
  t.keys.add({key::Enter, key::CtrlHome});
  t.keys.type("anchor");
  t.keys.add({key::Enter, [this] {
                EXPECT_EQ(shown(kMessage), "     DUPLICATE NOT ALLOWED    ");
                EXPECT_EQ(trimmed(shown(kDesc)), "anchor");
                EXPECT_TRUE(cursor_in(kDesc));
              },
              key::CtrlHome});
  t.keys.type("Steel bar");
  t.keys.add({key::Enter, [this] { EXPECT_EQ(shown(kMessage), "    Record will be Changed    "); },
              key::CtrlEnter, key::Enter});  // the group table: keep Steel
  run(action::change, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVMASTER.records(), 2);
  EXPECT_FALSE(stored("A1", "Steel rod"));
  const std::optional<QVM> m = stored("A1", "Steel bar");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->TDAMT, 75);
  EXPECT_EQ(m->FUTRL, 7.5);
}

// The ways in and out of the group table.
TEST_F(UpdmastTest, EscInTheGroupTableGoesBackToTheDate) {
  t.keys.add({key::Enter, key::Enter, key::Enter, group_table_open(true), key::Esc,
              [this] {
                EXPECT_FALSE(screen_shows("GROUPS"));
                EXPECT_TRUE(cursor_in(kDate));
                EXPECT_EQ(ctx.ACTION, action::change);
              },
              // Enter on the date opens it again; a pick goes on to the
              // period quantity.
              key::Enter, group_table_open(true), key::Up, key::Enter,
              [this] {
                EXPECT_TRUE(cursor_in(kPdQty));
                EXPECT_EQ(trimmed(shown(kGroup)), "Hardware");
                EXPECT_EQ(shown(kUnit), "PCS ");
              },
              // Esc on the unchanged period quantity opens it again.
              key::Esc, group_table_open(true), key::Up, key::Enter,
              [this] {
                EXPECT_TRUE(cursor_in(kPdQty));
                EXPECT_EQ(trimmed(shown(kGroup)), "Fuel");
                EXPECT_EQ(shown(kUnit), "L   ");
              },
              key::CtrlEsc});
  run(action::change, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::change);
  const std::optional<QVM> m = stored("A1", "Steel rod");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GRP, "Steel") << "nothing written";
}

TEST_F(UpdmastTest, CtrlEnterOnTheNumberOfANewItemChecksLooksUpAndAdds) {
  // Without a description, the check stops it on the description.
  t.keys.type("c3");
  t.keys.add({key::CtrlEnter, [this] {
                EXPECT_EQ(t.display.beeps, 1);
                EXPECT_TRUE(cursor_in(kDesc));
                EXPECT_FALSE(screen_shows("GROUPS"));
              }});
  t.keys.type("Copper sheet");
  // Back to the number with the description typed, then the whole form in
  // one key: the group table opens within the range; the pick is written.
  t.keys.add({key::Enter, key::Up, key::Up, [this] { EXPECT_TRUE(cursor_in(kNumber)); }, key::CtrlEnter,
              group_table_open(true), key::Down, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVMASTER.records(), 2);
  const std::optional<QVM> m = stored("C3", "Copper sheet");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GRP, "Hardware");
  EXPECT_EQ(m->UNIT, "PCS");
  EXPECT_EQ(m->DAT, 0);
}

TEST_F(UpdmastTest, CtrlEnterWithNoGroupPickedWritesNothing) {
  // A look at another page of the group table, then Esc: the item keeps its
  // group on file, and editing is back on the date.
  t.keys.add({key::CtrlEnter, group_table_open(true), key::PgDn, key::Esc, [this] {
                EXPECT_FALSE(screen_shows("GROUPS"));
                EXPECT_TRUE(cursor_in(kDate));
                EXPECT_EQ(shown(kMessage), "    Record will be Changed    ");
              },
              key::CtrlEsc});
  run(action::change, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::change);
  const std::optional<QVM> m = stored("A1", "Steel rod");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GRP, "Steel");
  EXPECT_EQ(m->UNIT, "KG");
}

TEST_F(UpdmastTest, DeleteAsksOnlyForTheConfirmation) {
  t.keys.add({[this] {
                EXPECT_EQ(shown(kMessage), "     Press Enter to Delete    ");
                EXPECT_EQ(trimmed(shown(kGroup)), "Steel");
                EXPECT_FALSE(ctx.screen.cursor().visible);
              },
              key::Esc});
  run(action::remove, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::remove);
  EXPECT_TRUE(stored("A1", "Steel rod"));

  t.keys.add(key::Enter);
  run(action::remove, "A1", "Steel rod");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVMASTER.records(), 0);
}

}  // namespace
