// The transaction form as the transaction table calls it: its window, the
// proposals carried from one add to the next, the checks, and the cost item
// picked through the cost item table.

#include "tables_and_forms/tranupd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "context/context.h"
#include "support/screen_checks.h"
#include "support/test_context.h"

namespace {

// Below this area the form opens at row 6, column 37: window row r is screen
// row r + 5 and window column c screen column c + 36.
constexpr int kTop = 6, kLeft = 37;

class TranupdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    ctx.LAST_DATE = kTestToday;  // as the title screen sets it
    for (auto [num, desc, unit] : {std::tuple{"A1", "BOLTS", "KG"}, std::tuple{"B2", "NUTS", "PCS"},
                                   std::tuple{"C3", "WIRE", "M"}}) {
      ctx.QVMASTER.clear();
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = desc;
      ctx.QVM.GRP = "HARDWARE";
      ctx.QVM.UNIT = unit;
      ctx.QVMASTER.add();
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    }
    ctx.QVMASTER.clear();
  }

  /// A transaction on file, charged to A1.
  void store(std::int16_t entry, const std::string& ref = "OLD") {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = entry;
    ctx.QVT.DAT = kTestToday;
    ctx.QVT.REF = ref;
    ctx.QVT.ITMNO = "A1";
    ctx.QVT.ITMDSC = "BOLTS";
    ctx.QVT.UNIT = "KG";
    ctx.QVTRANS.add();
    ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
  }

  /// Run the form as the table calls it: an add on a cleared buffer, a
  /// change or delete on the stored transaction `entry`.
  void run(std::int16_t request, std::int16_t entry = 0) {
    ctx.QVTRANS.clear();
    if (request != action::add) {
      ctx.QVT.NTRY = entry;
      ctx.QVTRANS.get(QVT::QVTRN);
      ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
    }
    ctx.ACTION = request;
    ctx.screen.set_current_area({5, 10, 1, 27});
    t.run(TRANUPD);
  }

  /// The stored transaction `entry`; false when there is none.
  bool stored(std::int16_t entry) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = entry;
    ctx.QVTRANS.get(QVT::QVTRN);
    return ctx.QVTRANS.error_code() == 0;
  }

  /// Keys: the field emptied, `text` typed and the field completed.
  void retype(const std::string& text) {
    t.keys.add(key::CtrlHome);
    t.keys.type(text);
    t.keys.add(key::Enter);
  }

  /// The text at window row and column.
  std::string at(int row, int col, int width) const {
    return ctx.screen.text(kTop + row - 1, kLeft + col - 1, width);
  }
  std::string message() const { return at(3, 5, 30); }
  std::string entry() const { return at(5, 16, 4); }
  std::string date() const { return at(6, 16, 8); }
  std::string reference() const { return trimmed(at(7, 16, 20)); }
  std::string item() const { return trimmed(at(9, 14, 7)); }
  std::string unit() const { return trimmed(at(9, 32, 4)); }
  std::string description() const { return trimmed(at(10, 11, 25)); }
  /// The window row the cursor is on (0 when hidden or outside the form).
  int cursor_row() const {
    const CursorState c = ctx.screen.cursor();
    if (!c.visible || c.col < kLeft || c.col >= kLeft + 38) return 0;
    return c.row - kTop + 1;
  }
  bool item_table_open() const { return screen_shows(ctx.screen, "COST ITEMS"); }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(TranupdTest, WindowLooksAsDrawn) {
  t.keys.add({[this] {
                const Screen& s = ctx.screen;
                expect_cells(s, kTop, kLeft, {
                    {1, 1, 201, 0x12},  {1, 2, 205, 0x12},  {1, 38, 187, 0x12},   // top border
                    {2, 1, 186, 0x12},  {2, 2, ' ', 0x1e},  {2, 38, 186, 0x12},
                    {4, 1, 204, 0x12},  {4, 20, 205, 0x12}, {4, 38, 185, 0x12},   // double joining line
                    {8, 1, 199, 0x12},  {8, 20, 196, 0x12}, {8, 38, 182, 0x12},   // single joining lines
                    {11, 1, 199, 0x12}, {11, 20, 196, 0x12}, {11, 38, 182, 0x12},
                    {14, 1, 200, 0x12}, {14, 38, 188, 0x12},                      // bottom border
                    {3, 5, ' ', 0x1f},  {3, 34, ' ', 0x1f},                       // message line
                    {5, 16, ' ', 0x70}, {5, 19, '1', 0x70},                       // entry number, edited
                    {6, 16, '1', 0x1b}, {6, 23, '6', 0x1b},                       // date
                    {7, 16, ' ', 0x1b}, {7, 35, ' ', 0x1b},                       // reference
                    {9, 14, ' ', 0x1b}, {9, 32, ' ', 0x1b}, {10, 11, ' ', 0x1b},  // item displays
                    {12, 24, ' ', 0x1b}, {12, 32, '.', 0x1b},                     // quantity
                    {13, 23, ' ', 0x1b}, {13, 32, '.', 0x1b},                     // amount
                    {12, 36, ' ', 0x1e}, {13, 36, ' ', 0x1e},
                });
                const struct {
                  int row, col;
                  const char* text;
                } labels[] = {
                    {2, 11, "*** TRANSACTION ***"}, {5, 5, "Entry No."}, {6, 5, "Date"},
                    {7, 5, "Rererence"},           {9, 5, "ITEM NO."},  {9, 27, "UNIT"},
                    {10, 5, "DESC"},               {12, 5, "Quantity"}, {13, 5, "Amount"},
                };
                for (const auto& l : labels) {
                  const std::string text = l.text;
                  EXPECT_EQ(at(l.row, l.col, static_cast<int>(text.size())), text);
                  EXPECT_EQ(s.at(kTop + l.row - 1, kLeft + l.col - 1).attr, 0x1e) << text;
                }
                EXPECT_EQ(message(), "     Record will be Added     ");
                EXPECT_EQ(at(12, 24, 12), "       0.00 ");
                EXPECT_EQ(at(13, 23, 13), "        0.00 ");
                EXPECT_EQ(cursor_row(), 5);
                EXPECT_EQ(ctx.screen.cursor().col, kLeft + 15);
              },
              key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVTRANS.records(), 0);
}

TEST_F(TranupdTest, ProposalsCarryOverFromTheTransactionLastAdded) {
  // The first add of the run: entry 1, today, blank reference and item.
  t.keys.add({[this] {
                EXPECT_EQ(entry(), "   1");
                EXPECT_EQ(date(), "12/20/26");
                EXPECT_EQ(reference(), "");
                EXPECT_EQ(item(), "");
              },
              key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);

  // The form left with Esc used up 1. Entry 7 on 15 March 2026, reference
  // r-1, item B2.
  t.keys.add([this] { EXPECT_EQ(entry(), "   2"); });
  retype("7");
  retype("3-15-26");  // the date field takes digits, ".", "-", "e" and "E"
  t.keys.type("  r-1");
  t.keys.add({key::Enter, key::Down, key::Enter});  // the item table: B2
  t.keys.add({key::Enter, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);

  // The next add proposes 8 and the rest of entry 7. 50 typed over the 8.
  t.keys.add([this] {
    EXPECT_EQ(entry(), "   8");
    EXPECT_EQ(date(), " 3/15/26");
    EXPECT_EQ(reference(), "R-1");
    EXPECT_EQ(item(), "B2");
  });
  retype("50");
  t.keys.add({key::Enter, key::Enter,
              [this] { EXPECT_TRUE(item_table_open()); },
              key::Enter,  // the item table opened on B2
              key::Enter, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);

  // After 50 comes 51.
  t.keys.add({[this] { EXPECT_EQ(entry(), "  51"); }, key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.LAST_ENTRY, 51);

  EXPECT_EQ(ctx.QVTRANS.records(), 2);
  for (std::int16_t n : {7, 50}) {
    ASSERT_TRUE(stored(n)) << n;
    EXPECT_EQ(ctx.QVT.DAT, day_number(2026, 3, 15));
    EXPECT_EQ(ctx.QVT.REF, "R-1") << "capitals, without the leading blanks";
    EXPECT_EQ(ctx.QVT.ITMNO, "B2");
    EXPECT_EQ(ctx.QVT.ITMDSC, "NUTS");
    EXPECT_EQ(ctx.QVT.UNIT, "PCS");
    EXPECT_EQ(ctx.QVT.GPNO, "") << "no group is ever set";
  }
}

TEST_F(TranupdTest, AtTheTopOfTheEntryKeyTheProposalStays) {
  // 32,767 is the highest number the key holds; Num4 shows it as
  // asterisks, and Enter keeps it.
  ctx.LAST_ENTRY = 32766;
  t.keys.add({[this] { EXPECT_EQ(entry(), "****"); }, key::Enter, key::Enter});
  t.keys.type("TOP");
  t.keys.add({key::Enter, key::Enter, key::Enter, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_TRUE(stored(32767));
  EXPECT_EQ(ctx.LAST_ENTRY, 32767);

  // No number after it: the proposal stays on 32,767, which is taken, and
  // stays in the field after the refusal, to be typed over.
  t.keys.add({[this] { EXPECT_EQ(entry(), "****"); }, key::Enter, [this] {
                EXPECT_EQ(message(), "     DUPLICATE NOT ALLOWED    ");
                EXPECT_EQ(entry(), "****");
                EXPECT_EQ(cursor_row(), 5);
              },
              key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.LAST_ENTRY, 32767);

  // A free number typed over it goes on from there.
  t.keys.add([this] { EXPECT_EQ(entry(), "****"); });
  retype("12");
  t.keys.add({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_TRUE(stored(12));
  EXPECT_EQ(ctx.LAST_ENTRY, 12);
  EXPECT_EQ(ctx.QVTRANS.records(), 2);
}

TEST_F(TranupdTest, AChangeKeepsAnEntryNumberTheFieldCannotShow) {
  store(12345);
  t.keys.add({[this] { EXPECT_EQ(entry(), "****"); }, key::Enter, key::Enter, key::Enter,
              key::Enter});  // the item table, on A1
  retype("2");
  t.keys.add(key::Enter);
  run(action::change, 12345);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVTRANS.records(), 1);
  ASSERT_TRUE(stored(12345));
  EXPECT_EQ(ctx.QVT.QTY, 2);
}

// The ways the form keeps the cursor on a field: a required field left
// blank (no message), and a text that is no number or no real day, which is
// never stored (the message line says why, the text stays as typed). Each
// beeps, and Ctrl+Enter takes the form no further.
TEST_F(TranupdTest, RefusedFieldsBeepAndStay) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // from the entry number to the refusal, Enter last
    int row, col;           // the field
    const char* shown;      // its text afterwards, trailing blanks dropped; nullptr: not looked at
    const char* message;
    int typing_beeps = 0;   // keys refused on the way
  };
  const std::vector<int> to_quantity = {key::Enter, key::Enter, 'R', key::Enter, key::Enter};
  auto then = [](std::vector<int> keys, std::initializer_list<int> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  const char* added = "     Record will be Added     ";
  const char* not_a_number = "         NOT A NUMBER         ";
  const Case cases[] = {
      {"entry number emptied", {key::CtrlHome, key::Enter}, 5, 16, nullptr, added},
      {"date emptied", {key::Enter, key::CtrlHome, key::Enter}, 6, 16, nullptr, added},
      {"reference left blank", {key::Enter, key::Enter, key::Enter}, 7, 16, nullptr, added},
      {"no entry number", {'1', '.', '.', key::Enter}, 5, 16, "1..", not_a_number},
      {"no such day", {key::Enter, '2', '/', '3', '0', '/', '2', '6', key::Enter}, 6, 16, "2/30/26",
       "       NOT A VALID DATE       "},
      {"a quantity of two points", then(to_quantity, {'1', '2', '.', '5', '.', '3', key::Enter}), 12, 24,
       "12.5.3", not_a_number},
      {"an amount typed into the shown zero", then(to_quantity, {key::Enter, key::Home, '2', '5', key::Enter}),
       13, 23, "2        0.00", not_a_number, 1},  // the 5: the shown zero fills the field
  };
  for (const Case& c : cases) {
    const int beeps = t.display.beeps + c.typing_beeps;
    for (int k : c.keys) t.keys.add(k);
    t.keys.add({[&, this] {
                  EXPECT_EQ(t.display.beeps, beeps + 1) << c.name;
                  EXPECT_EQ(message(), c.message) << c.name;
                  EXPECT_EQ(cursor_row(), c.row) << c.name;
                  if (c.shown) {
                    EXPECT_EQ(trimmed(at(c.row, c.col, 13)), c.shown) << c.name;
                  }
                  EXPECT_FALSE(item_table_open()) << c.name;
                },
                key::CtrlEnter, [&, this] {
                  EXPECT_EQ(t.display.beeps, beeps + 2) << c.name;
                  EXPECT_EQ(cursor_row(), c.row) << c.name;
                  EXPECT_FALSE(item_table_open()) << c.name;
                },
                key::CtrlEsc});
    run(action::add);
    EXPECT_EQ(ctx.ACTION, action::add) << c.name;
  }
  EXPECT_EQ(ctx.QVTRANS.records(), 0);
}

// The figures and the date typed as a clerk types them, straight over what
// the form shows, each key on the heels of the one before.
TEST_F(TranupdTest, FiguresAndDatesAreTypedOverTheShownOnes) {
  t.keys.add(key::Enter);
  t.keys.type("12/28/26");
  t.keys.add(key::Enter);
  t.keys.type("inv 1");
  t.keys.add({key::Enter, key::Enter});  // the item table: A1
  t.keys.type("25");
  t.keys.add(key::Enter);
  t.keys.type("12.5");
  t.keys.add(key::Enter);
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  ASSERT_TRUE(stored(1));
  EXPECT_EQ(ctx.QVT.DAT, day_number(2026, 12, 28));
  EXPECT_EQ(ctx.QVT.QTY, 25);
  EXPECT_EQ(ctx.QVT.AMT, 12.5);
  EXPECT_EQ(t.display.beeps, 0);
}

TEST_F(TranupdTest, AnEntryNumberInUseIsRefused) {
  store(1, "FIRST");
  store(3, "THIRD");
  // The first proposal of the run is 1, which is on file.
  t.keys.add({key::Enter, [this] {
                EXPECT_EQ(message(), "     DUPLICATE NOT ALLOWED    ");
                EXPECT_EQ(entry(), "   1");
                EXPECT_EQ(cursor_row(), 5);
                EXPECT_EQ(t.display.beeps, 1);
              },
              key::Esc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);

  // Changing 3 into 1 is refused; the typed number stays in the field.
  retype("1");
  t.keys.add({[this] {
                EXPECT_EQ(message(), "     DUPLICATE NOT ALLOWED    ");
                EXPECT_EQ(entry(), "   1");
              },
              key::Esc});
  run(action::change, 3);
  EXPECT_EQ(ctx.ACTION, action::change);

  // Keeping its own number passes.
  t.keys.add({key::Enter, [this] { EXPECT_EQ(message(), "    Record will be Changed    "); }, key::Enter});
  retype("NEW");
  t.keys.add({key::Enter, key::Enter, key::Enter});
  run(action::change, 3);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVTRANS.records(), 2);
  ASSERT_TRUE(stored(1));
  EXPECT_EQ(ctx.QVT.REF, "FIRST");
  ASSERT_TRUE(stored(3));
  EXPECT_EQ(ctx.QVT.REF, "NEW");
}

TEST_F(TranupdTest, TheItemPickedIsStoredInTheTransaction) {
  t.keys.add({key::Enter, key::Enter});
  t.keys.type("INV 4");
  t.keys.add({key::Enter, [this] {
                EXPECT_TRUE(item_table_open());
                EXPECT_EQ(ctx.ACTION, action::lookup);
              },
              key::Down, key::Down, key::Enter, [this] {
                EXPECT_FALSE(item_table_open());
                EXPECT_EQ(item(), "C3");
                EXPECT_EQ(unit(), "M");
                EXPECT_EQ(description(), "WIRE");
                EXPECT_EQ(cursor_row(), 12);
              }});
  retype("-2.5");  // negatives are taken
  retype("-10");
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  ASSERT_TRUE(stored(1));
  EXPECT_EQ(ctx.QVT.ITMNO, "C3");
  EXPECT_EQ(ctx.QVT.ITMDSC, "WIRE");
  EXPECT_EQ(ctx.QVT.UNIT, "M");
  EXPECT_EQ(ctx.QVT.QTY, -2.5);
  EXPECT_EQ(ctx.QVT.AMT, -10);
  EXPECT_EQ(ctx.LAST_ITEM, "C3");
}

TEST_F(TranupdTest, TheItemTableOpensOnTheTransactionsItem) {
  // The item buffer holds the item shown last, often another one; the table
  // opens on the transaction's item A1 all the same, so Enter keeps it.
  struct Case {
    std::int16_t request;
    const char *num, *desc;  // the item in the buffer
  };
  const Case cases[] = {
      {action::change, "", ""},     {action::change, "B2", "NUTS"}, {action::change, "C3", "WIRE"},
      {action::add, "B2", "NUTS"},  {action::add, "C3", "WIRE"},
  };
  store(40);
  ctx.LAST_ITEM = "A1";
  for (const Case& c : cases) {
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = c.num;
    ctx.QVM.DESC = c.desc;
    if (c.request == action::add) {
      t.keys.add({key::Enter, key::Enter});
      t.keys.type("NEW");
      t.keys.add(key::Enter);
    } else {
      t.keys.add({key::Enter, key::Enter, key::Enter});
    }
    t.keys.add({key::Enter, key::Enter, key::Enter});
    run(c.request, 40);
    ASSERT_EQ(ctx.ACTION, action::none) << c.num;
    EXPECT_EQ(ctx.QVT.ITMNO, "A1") << c.request << " " << c.num;
    EXPECT_EQ(ctx.QVT.ITMDSC, "BOLTS") << c.request << " " << c.num;
  }
}

// Items may share a number: the transaction's item is its number and
// description together.
class SharedNumberTest : public TranupdTest {
 protected:
  void SetUp() override {
    TranupdTest::SetUp();
    for (auto [desc, unit] : {std::pair{"Assembly labour", "HR"}, std::pair{"Welding labour", "WHR"}}) {
      ctx.QVMASTER.clear();
      ctx.QVM.NUM = "L100";
      ctx.QVM.DESC = desc;
      ctx.QVM.GRP = "LABOUR";
      ctx.QVM.UNIT = unit;
      ctx.QVMASTER.add();
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    }
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = 9;
    ctx.QVT.DAT = kTestToday;
    ctx.QVT.REF = "JOB 7";
    ctx.QVT.ITMNO = "L100";
    ctx.QVT.ITMDSC = "Welding labour";
    ctx.QVT.UNIT = "WHR";
    ctx.QVT.QTY = 3;
    ctx.QVTRANS.add();
    ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
  }

  /// The item buffer as something else left it: the item (num, desc) read,
  /// or cleared for none.
  void item_buffer_holds(const char* num, const char* desc) {
    ctx.QVMASTER.clear();
    if (*num == 0) return;
    ctx.QVM.NUM = num;
    ctx.QVM.DESC = desc;
    ctx.QVMASTER.get(QVM::QVMAST);
    ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
  }

  /// The description of the L100 item under the item table's bar (light
  /// grey on black); "" when the bar is on none of them.
  std::string lit_item() const {
    for (int r = 1; r <= kScreenRows; ++r) {
      const std::size_t c = ctx.screen.text(r, 1, kScreenCols).find("L100   ");
      if (c != std::string::npos && ctx.screen.at(r, static_cast<int>(c) + 1).attr == reverse(0x70))
        return trimmed(ctx.screen.text(r, static_cast<int>(c) + 9, 25));
    }
    return "";
  }
};

TEST_F(SharedNumberTest, AChangeStartsOnTheTransactionsOwnItemAndEnterKeepsIt) {
  const std::pair<const char*, const char*> buffers[] = {
      {"", ""}, {"A1", "BOLTS"}, {"L100", "Assembly labour"}, {"L100", "Welding labour"}};
  for (auto [num, desc] : buffers) {
    item_buffer_holds(num, desc);
    const std::string name = std::string("the item buffer holding ") + num + " " + desc;
    t.keys.add({[&, this] {
                  EXPECT_EQ(item(), "L100") << name;
                  EXPECT_EQ(description(), "Welding labour") << name;
                  EXPECT_EQ(unit(), "WHR") << name;
                },
                key::Enter, key::Enter, key::Enter,
                [&, this] {
                  ASSERT_TRUE(item_table_open()) << name;
                  EXPECT_EQ(lit_item(), "Welding labour") << name;
                },
                key::Enter, key::Enter});
    t.keys.type("4");
    t.keys.add(key::Enter);
    run(action::change, 9);
    ASSERT_EQ(ctx.ACTION, action::none) << name;
    ASSERT_TRUE(stored(9));
    EXPECT_EQ(ctx.QVT.ITMNO, "L100") << name;
    EXPECT_EQ(ctx.QVT.ITMDSC, "Welding labour") << name;
    EXPECT_EQ(ctx.QVT.UNIT, "WHR") << name;
    EXPECT_EQ(ctx.QVT.AMT, 4) << name;
  }
}

TEST_F(SharedNumberTest, AChangeCanStillMoveToAnotherItemOfTheNumberPicked) {
  item_buffer_holds("L100", "Welding labour");
  t.keys.add({key::Enter, key::Enter, key::Enter, key::Up,
              [this] { EXPECT_EQ(lit_item(), "Assembly labour"); },
              key::Enter, [this] {
                EXPECT_EQ(description(), "Assembly labour");
                EXPECT_EQ(unit(), "HR");
              },
              key::Enter, key::Enter});
  run(action::change, 9);
  ASSERT_EQ(ctx.ACTION, action::none);
  ASSERT_TRUE(stored(9));
  EXPECT_EQ(ctx.QVT.ITMDSC, "Assembly labour");
  EXPECT_EQ(ctx.QVT.UNIT, "HR");
}

TEST_F(SharedNumberTest, AnAddShowsOnlyTheItemItsNumberProposes) {
  struct Case {
    const char *num, *desc;                // the item buffer
    const char *shown_desc, *shown_unit;   // before the look-up
    const char* lit;                       // where the item table opens
  };
  const Case cases[] = {
      {"A1", "BOLTS", "", "", "Assembly labour"},  // another number: blank, the number's first item
      {"", "", "", "", "Assembly labour"},
      {"L100", "Welding labour", "Welding labour", "WHR", "Welding labour"},
      {"L100", "Assembly labour", "Assembly labour", "HR", "Assembly labour"},
  };
  for (const Case& c : cases) {
    ctx.LAST_ITEM = "L100";
    ctx.LAST_REF = "JOB 8";
    item_buffer_holds(c.num, c.desc);
    t.keys.add({[&, this] {
                  EXPECT_EQ(item(), "L100") << c.num << c.desc;
                  EXPECT_EQ(description(), c.shown_desc) << c.num << c.desc;
                  EXPECT_EQ(unit(), c.shown_unit) << c.num << c.desc;
                },
                key::Enter, key::Enter, key::Enter,
                [&, this] { EXPECT_EQ(lit_item(), c.lit) << c.num << c.desc; },
                key::CtrlEsc, key::CtrlEsc});  // out of the table, then out of the form
    run(action::add);
    EXPECT_EQ(ctx.ACTION, action::add);
  }
}

TEST_F(SharedNumberTest, TheItemProposedSurvivesARefusedEntryNumber) {
  // The entry number proposed is 9, which is taken.
  ctx.LAST_ENTRY = 8;
  ctx.LAST_ITEM = "L100";
  ctx.LAST_REF = "JOB 8";
  item_buffer_holds("L100", "Welding labour");
  t.keys.add({key::Enter, [this] {
                EXPECT_EQ(message(), "     DUPLICATE NOT ALLOWED    ");
                EXPECT_EQ(entry(), "   9");
                EXPECT_EQ(reference(), "JOB 8");
                EXPECT_EQ(item(), "L100");
                EXPECT_EQ(description(), "Welding labour");
                EXPECT_EQ(unit(), "WHR");
              }});
  t.keys.type("10");
  t.keys.add({key::Enter, key::Enter, key::Enter, [this] { EXPECT_EQ(lit_item(), "Welding labour"); },
              key::Enter, key::Enter, key::Enter});
  run(action::add);
  ASSERT_EQ(ctx.ACTION, action::none);
  ASSERT_TRUE(stored(10));
  EXPECT_EQ(ctx.QVT.REF, "JOB 8");
  EXPECT_EQ(ctx.QVT.ITMNO, "L100");
  EXPECT_EQ(ctx.QVT.ITMDSC, "Welding labour");
}

TEST_F(TranupdTest, EscInTheItemTableGoesBackToTheReference) {
  t.keys.add({key::Enter, key::Enter});
  t.keys.type("INV 4");
  t.keys.add({key::Enter, key::Esc, [this] {
                EXPECT_FALSE(item_table_open());
                EXPECT_EQ(cursor_row(), 7);
                EXPECT_EQ(ctx.ACTION, action::add);
              },
              // Enter on the reference opens the table again.
              key::Enter, [this] { EXPECT_TRUE(item_table_open()); }, key::Enter, [this] {
                EXPECT_EQ(item(), "A1");
                EXPECT_EQ(cursor_row(), 12);
              },
              key::CtrlEsc});
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVTRANS.records(), 0);
}

TEST_F(TranupdTest, CtrlEnterTakesTheProposalsAndTheItemPicked) {
  // The item table opens within the range; with nothing picked the range
  // stops on the reference instead of writing.
  struct Case {
    int in_table;
    bool written;
  };
  for (const Case c : {Case{key::Esc, false}, Case{key::Enter, true}}) {
    ctx.LAST_REF = "REF 9";
    ctx.LAST_ITEM = "B2";
    t.keys.add({key::CtrlEnter, [this] { EXPECT_TRUE(item_table_open()); }, c.in_table});
    if (!c.written) t.keys.add({[this] { EXPECT_EQ(cursor_row(), 7); }, key::CtrlEsc});
    run(action::add);
    EXPECT_EQ(ctx.ACTION, c.written ? action::none : action::add);
    EXPECT_EQ(ctx.QVTRANS.records(), c.written ? 1 : 0);
  }
  ASSERT_TRUE(stored(2));
  EXPECT_EQ(ctx.QVT.REF, "REF 9");
  EXPECT_EQ(ctx.QVT.DAT, kTestToday);
  EXPECT_EQ(ctx.QVT.ITMNO, "B2");
  EXPECT_EQ(ctx.QVT.ITMDSC, "NUTS");
}

TEST_F(TranupdTest, AChangeKeepsTheFieldsTheFormDoesNotSet) {
  store(4);
  ASSERT_TRUE(stored(4));
  ctx.QVT.GPNO = "GROUP X";
  ctx.QVT.FUTRL = 1.5;
  ctx.QVT.FUTS = "Z";
  ctx.QVTRANS.put();
  ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
  t.keys.add({key::Enter, key::Enter, key::Enter, key::Enter});
  retype("3");
  t.keys.add(key::Enter);
  run(action::change, 4);
  EXPECT_EQ(ctx.ACTION, action::none);
  ASSERT_TRUE(stored(4));
  EXPECT_EQ(ctx.QVT.QTY, 3);
  EXPECT_EQ(ctx.QVT.GPNO, "GROUP X");
  EXPECT_EQ(ctx.QVT.FUTRL, 1.5);
  EXPECT_EQ(ctx.QVT.FUTS, "Z");
}

}  // namespace
