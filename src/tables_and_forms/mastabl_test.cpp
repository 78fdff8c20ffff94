// The cost item table as the main menu opens it, and as a look-up from a
// form that picks the cost item of a transaction.

#include "tables_and_forms/mastabl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "update_form/update_form.h"
#include "context/context.h"
#include "support/screen_checks.h"
#include "support/test_context.h"

namespace {

struct Item {
  const char* num;
  const char* desc;
  const char* grp;
  const char* unit;
};

/// A list row as shown from the Number column on: number in 7 positions,
/// description in 25, group in 20, unit, one blank between each.
std::string line(const Item& i) {
  auto pad = [](std::string s, std::size_t n) { return s + std::string(n - s.size(), ' '); };
  return trimmed(pad(i.num, 8) + pad(i.desc, 26) + pad(i.grp, 21) + i.unit);
}

// From the main menu's "Cost Items" (row 9, column 34, 12 wide) the window
// opens centred, at row 2, column 8: window row r is screen row r + 1 and
// window column c screen column c + 7. The table opens at the same place
// from the look-up form below.
constexpr int kTop = 2, kLeft = 8;

class MastablTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    ctx.screen.set_current_area({9, 34, 1, 12});
  }

  void add_items(const std::vector<Item>& items) {
    for (const Item& i : items) {
      ctx.QVMASTER.clear();
      ctx.QVM.NUM = i.num;
      ctx.QVM.DESC = i.desc;
      ctx.QVM.GRP = i.grp;
      ctx.QVM.UNIT = i.unit;
      ctx.QVMASTER.add();
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0) << i.num << " " << i.desc;
    }
    ctx.QVMASTER.clear();
  }

  /// List row r (1 to 18) as shown, from the Number column to the Unit.
  std::string row(int r) const { return trimmed(ctx.screen.text(kTop + 4 + r - 1, kLeft + 3, 59)); }
  /// The row under the bar, 0 when none is drawn.
  int bar() const {
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(kTop + 4 + r - 1, kLeft + 2).attr == reverse(0x70)) return r;
    }
    return 0;
  }
  std::string box() const { return ctx.screen.text(kTop + 1, kLeft + 3, 7); }
  bool screen_shows(std::string_view text) const { return ::screen_shows(ctx.screen, text); }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(MastablTest, WindowLooksAsDrawn) {
  // Listed by number, then description; the same number twice is allowed.
  const Item rod{"A1", "Steel rod", "STEEL", "KG"}, bolt{"B7", "BOLT", "HARDWARE", "PCS"},
      anchor{"A1", "ANCHOR", "STEEL", "KG"};
  add_items({rod, bolt, anchor});
  t.keys.add({[&, this] {
                const Screen& s = ctx.screen;
                expect_cells(s, kTop, kLeft, {
                    {1, 1, 201, 0x30},   {1, 2, 205, 0x30},   {1, 65, 187, 0x30},  // frame top
                    {2, 1, 186, 0x30},   {2, 2, ' ', 0x3c},   {2, 65, 186, 0x30},  // title line
                    {3, 1, 186, 0x30},   {3, 3, ' ', 0x3c},   {3, 65, 186, 0x30},  // headings line
                    {4, 1, 204, 0x30},   {4, 30, 205, 0x30},  {4, 65, 185, 0x30},  // separator
                    {5, 1, 186, 0x30},   {5, 2, ' ', 0x3c},   {22, 65, 186, 0x30},
                    {23, 1, 200, 0x30},  {23, 65, 188, 0x30},                      // bottom
                    // the title area, the locator box
                    {2, 24, ' ', 0x3c},  {2, 25, ' ', 0x3e},  {2, 43, ' ', 0x3e}, {2, 44, ' ', 0x3c},
                    {2, 3, ' ', 0x3c},   {2, 4, ' ', 0x07},   {2, 10, ' ', 0x07}, {2, 11, ' ', 0x3c},
                    {5, 3, ' ', 0x07},   {5, 63, ' ', 0x07},  // the bar on row 1
                    {6, 3, ' ', 0x70},   {22, 63, ' ', 0x70}, {8, 30, ' ', 0x70},  // the list
                    {5, 64, ' ', 0x3e},  {22, 64, ' ', 0x3e},                      // its right edge
                });
                EXPECT_EQ(s.text(kTop + 1, kLeft + 26, 10), "COST ITEMS");
                EXPECT_EQ(s.at(kTop + 1, kLeft + 26).attr, 0x3e);
                EXPECT_EQ(trimmed(s.text(kTop + 2, kLeft + 3, 59)),
                          "Number  Description               Cost Group           Unit");
                EXPECT_EQ(s.at(kTop + 2, kLeft + 3).attr, 0x3c);
                EXPECT_EQ(row(1), line(anchor));
                EXPECT_EQ(row(2), line(rod));
                EXPECT_EQ(row(3), line(bolt));
                for (int r = 4; r <= kPageSize; ++r) EXPECT_EQ(row(r), "") << r;
                EXPECT_EQ(bar(), 1);
                // Past the locator sentinel: the cursor waits in the box.
                EXPECT_TRUE(s.cursor().visible);
                EXPECT_EQ(s.cursor().row, kTop + 1);
                EXPECT_EQ(s.cursor().col, kLeft + 3);
              },
              key::Esc});
  t.run(MASTABL);
  EXPECT_EQ(ctx.ACTION, action::none);
}

TEST_F(MastablTest, AddChangeAndDeleteThroughTheCostItemForm) {
  for (auto [desc, unit] : {std::pair{"Fuel", "L"}, std::pair{"Steel", "KG"}}) {
    ctx.QVG.DESC = desc;
    ctx.QVG.UNIT = unit;
    ctx.QVGROUP.add();
  }
  const Item rod{"A1", "Rod", "Steel", "KG"}, anchor{"A1", "Anchor", "Fuel", "L"},
      bar_item{"A1", "Bar", "Steel", "KG"};
  // The file is empty: the form opens at once. The group table opens on
  // Fuel, the first group; Down and Enter pick Steel.
  t.keys.type("a1");
  t.keys.add(key::Enter);
  t.keys.type("Rod");
  t.keys.add({key::Enter, key::Enter, key::Down, key::Enter, key::CtrlEnter, [&, this] {
                EXPECT_EQ(row(1), line(rod));
                EXPECT_EQ(bar(), 1);
              },
              // A second item with the same number sorts before it. (Typing
              // that is already waiting when Ins is taken goes to the
              // locator instead.)
              key::Ins, [this] { EXPECT_TRUE(screen_shows("Record will be Added")); }});
  t.keys.type("A1");
  t.keys.add(key::Enter);
  t.keys.type("Anchor");
  t.keys.add({key::Enter, key::Enter, key::Enter, key::CtrlEnter, [&, this] {
                EXPECT_EQ(row(1), line(anchor));
                EXPECT_EQ(row(2), line(rod));
                EXPECT_EQ(bar(), 1);
              },
              // Change Rod's description: the group table opens on Steel.
              key::Down, key::Enter, key::Enter, key::CtrlHome});
  t.keys.type("Bar");
  t.keys.add({key::Enter, key::Enter, key::Enter, key::CtrlEnter, [&, this] {
                EXPECT_EQ(row(1), line(anchor));
                EXPECT_EQ(row(2), line(bar_item));
                EXPECT_EQ(bar(), 2);
              },
              key::Home, key::Del, key::Enter, [&, this] {
                EXPECT_EQ(row(1), line(bar_item));
                EXPECT_EQ(row(2), "");
              },
              key::Esc});
  t.run(MASTABL);
  EXPECT_EQ(ctx.QVMASTER.records(), 1);
  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "BAR";
  ctx.QVMASTER.get(QVM::QVMAST);
  ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
  EXPECT_EQ(ctx.QVM.DESC, "Bar");
  EXPECT_EQ(ctx.QVM.GRP, "Steel");
  EXPECT_EQ(ctx.QVM.UNIT, "KG");
}

// Items sharing a number: the locator puts QVM:NUM into the key beside the
// description the buffer holds, blank after a page fill, so the number typed
// lands on the first of its items; after a one-line scroll the buffer holds
// the record it read, and the locate starts from that description.
TEST_F(MastablTest, TypedNumberLandsAmongItsItemsByTheDescriptionInTheBuffer) {
  std::vector<Item> items;
  for (const char* desc : {"ZETA", "ALPHA", "MIDDLE"}) items.push_back({"5", desc, "G", "U"});
  static const char* const others[] = {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                       "22", "23", "24", "25", "26", "27", "28", "29"};
  for (const char* n : others) items.push_back({n, "KAPPA", "G", "U"});
  items.push_back({"5", "LIMA", "G", "U"});
  add_items(items);
  // Key order: 10 .. 29 (rows 1 to 20), then 5 ALPHA, LIMA, MIDDLE, ZETA.
  auto under_bar = [this] { return trimmed(ctx.screen.text(kTop + 4 + bar() - 1, kLeft + 3, 34)); };
  struct Case {
    std::vector<int> keys;
    bool typed_ahead;   // no pause between the keys
    std::string shown;  // number and description under the bar
  };
  const Case cases[] = {
      {{'5'}, false, "5       ALPHA"},
      // One locate for the run of keys, with the blank description.
      {{'2', key::Backspace, '5'}, true, "5       ALPHA"},
      // Down on row 18 scrolls and reads 28 KAPPA: "5" then starts from
      // KAPPA, after ALPHA.
      {{key::End, key::Down, '5'}, false, "5       LIMA"},
      // PgDn fills the page, which clears the buffer.
      {{key::End, key::Down, key::PgDn, '5'}, false, "5       ALPHA"},
      // A text after every key: the last page, the bar on the last item.
      {{'5', 'A'}, false, "5       ZETA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    for (int k : c.keys) {
      t.keys.add(k);
      if (!c.typed_ahead) t.keys.add(std::function<void()>([] {}));
    }
    t.keys.add({[&, this] {
                  EXPECT_EQ(under_bar(), c.shown);
                  EXPECT_EQ(box().substr(0, 1), "5");
                },
                key::Esc});
    t.run(MASTABL);
  }
}

TEST_F(MastablTest, TheLocatorHoldsSevenCharactersAndBackspaceLocatesAgain) {
  add_items({{"ABCDEFA", "ONE", "G", "U"}, {"ABCDEFG", "TWO", "G", "U"}, {"ABCDEFH", "THREE", "G", "U"}});
  t.keys.type("abcdefgh");
  t.keys.add({[this] {
                EXPECT_EQ(box(), "abcdefg");
                EXPECT_EQ(ctx.screen.cursor().col, kLeft + 10);
                EXPECT_EQ(bar(), 2);
                EXPECT_EQ(t.display.beeps, 0);
              },
              key::Backspace, 'B', [this] {
                // Keys compare with letters folded: "abcdefB" is ABCDEFB.
                EXPECT_EQ(box(), "abcdefB");
                EXPECT_EQ(bar(), 2);
              },
              key::Backspace, key::Backspace, [this] {
                EXPECT_EQ(box(), "abcde  ");
                EXPECT_EQ(bar(), 1);
              },
              key::Esc});
  t.run(MASTABL);
}

// The look-up as the transaction form makes it: the item number of the form
// into QVM:NUM, an exact read by number and description, ACTION = 4 and the
// table; the picked item's number comes back into the form, and its
// description and unit follow at the form's refresh.
class ItemLookupTest : public MastablTest {
 protected:
  FormSpec transaction_form() {
    FormSpec f;
    f.file = &ctx.QVTRANS;
    f.window = {.rows = 8, .cols = 40, .attr = 0x1e};
    f.window.displays = {
        {2, 2, bind(ctx.MESSAGE), Format::Text(30)},
        {4, 10, bind(ctx.QVT.ITMNO), Format::Text(7)},
        {4, 20, bind(ctx.QVT.UNIT), Format::Text(4)},
        {5, 10, bind(ctx.QVT.ITMDSC), Format::Text(25)},
    };
    const Lookup item{
        .read = [](Context& c) {
          c.QVM.NUM = c.QVT.ITMNO.view();
          c.QVMASTER.get(QVM::QVMAST);
        },
        .table = MASTABL,
        .take = [](Context& c) { c.QVT.ITMNO = c.QVM.NUM.view(); },
    };
    auto entry = [](int row, FieldRef var, Format format) {
      return FieldSpec{.kind = FieldKind::entry, .row = row, .col = 10, .var = var, .format = format};
    };
    // 1 first sentinel, 2 reference, 3 item look-up, 4 quantity, 5 write
    // field, 6 delete confirmation.
    f.fields = {
        first_sentinel(2, 38),
        {entry(3, bind(ctx.QVT.REF), Format::Text(20)), {.required = true}},
        {{.kind = FieldKind::pass_through, .row = 4, .col = 10, .var = bind(ctx.QVT.ITMNO)}, {.lookup = item}},
        {entry(6, bind(ctx.QVT.QTY), Format::Dec12())},
        write_field(7, 38),
        delete_pause(7, 38),
    };
    f.refresh = [](Context& c, Window& w) {
      c.QVT.UNIT = c.QVM.UNIT.view();
      c.QVT.ITMDSC = c.QVM.DESC.view();
      for (int d = 1; d <= 3; ++d) w.display_value(d);
    };
    return f;
  }

  /// Opens the form to add transaction 1 with the item number `item` and
  /// types the reference R1: the table opens next. The test queues the
  /// rest of the script and calls run().
  void start(const std::string& item) {
    erase_transaction();
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = 1;
    ctx.QVT.ITMNO = item;
    ctx.ACTION = action::add;
    t.keys.type("R1");
    t.keys.add(key::Enter);
  }
  void run() {
    // The form opens at row 2, column 2; from its reference field the table
    // opens at row 2, column 8.
    ctx.screen.set_current_area({1, 1, 1, 1});
    const FormSpec form = transaction_form();
    t.run([&](Context& c) { run_form(c, form); });
  }

  /// Transaction 1 as stored: item number, description and unit; "none"
  /// when it is not on file.
  std::string stored() {
    ctx.QVT.NTRY = 1;
    ctx.QVTRANS.get(QVT::QVTRN);
    if (ctx.QVTRANS.error_code() != 0) return "none";
    return trimmed(ctx.QVT.ITMNO.str()) + "|" + trimmed(ctx.QVT.ITMDSC.str()) + "|" +
           trimmed(ctx.QVT.UNIT.str());
  }
  void erase_transaction() {
    ctx.QVT.NTRY = 1;
    ctx.QVTRANS.get(QVT::QVTRN);
    if (ctx.QVTRANS.error_code() == 0) ctx.QVTRANS.erase();
  }

  /// What the form shows of its item: number, description and unit.
  std::string form_item() const {
    return trimmed(ctx.screen.text(5, 11, 7)) + "|" + trimmed(ctx.screen.text(6, 11, 25)) + "|" +
           trimmed(ctx.screen.text(5, 21, 4));
  }
  /// The cursor in the form: on the reference (screen row 4) or on the
  /// quantity (row 7).
  static constexpr int kReference = 4, kQuantity = 7;
  bool cursor_on(int row) const { return ctx.screen.cursor().visible && ctx.screen.cursor().row == row; }
};

const std::vector<Item> kItems = {
    {"A1", "ANCHOR", "STEEL", "KG"}, {"B07", "BOLT", "HARDWARE", "PCS"}, {"B07", "WASHER", "HARDWARE", "PCS"},
    {"C3", "CABLE", "WIRE", "M"},    {"D9", "DRUM", "OIL", "L"},
};

TEST_F(ItemLookupTest, EnterPicksFromWhereTheFormsValueSorts) {
  add_items(kItems);
  struct Case {
    const char* item;       // the form's item number
    const char* last_desc;  // the description the item buffer holds
    int bar;                // where the table opens
    std::vector<int> keys;  // in the table, before Enter
    const char* picked;     // number|description|unit
  };
  const Case cases[] = {
      // Found by number and description: the bar on it.
      {"B07", "WASHER", 3, {}, "B07|WASHER|PCS"},
      // The number alone: the first of its items.
      {"B07", "", 2, {}, "B07|BOLT|PCS"},
      {"b07", "", 2, {key::Down}, "B07|WASHER|PCS"},
      // Not on file: the first item after it.
      {"B5", "", 4, {}, "C3|CABLE|M"},
      {"", "", 1, {}, "A1|ANCHOR|KG"},
      // After the last item: the last page, the bar on the last item.
      {"ZZ", "", 5, {}, "D9|DRUM|L"},
      // The locator moves the bar before the pick.
      {"A1", "", 1, {'c'}, "C3|CABLE|M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ctx.QVMASTER.clear();
    ctx.QVM.DESC = c.last_desc;
    start(c.item);
    t.keys.add([&, this] { EXPECT_EQ(bar(), c.bar); });
    for (int k : c.keys) t.keys.add(k);
    t.keys.add({key::Enter, [&, this] {
                  // Back in the form, on the quantity, with the item shown.
                  EXPECT_TRUE(cursor_on(kQuantity));
                  EXPECT_EQ(form_item(), c.picked);
                },
                key::Enter});
    run();
    EXPECT_EQ(ctx.ACTION, action::none);
    EXPECT_EQ(stored(), c.picked);
  }
}

TEST_F(ItemLookupTest, LeavingTheTableWithoutAPickGoesBackToTheFieldBefore) {
  add_items(kItems);
  for (int leave : {key::Esc, key::CtrlEsc}) {
    SCOPED_TRACE(leave);
    start("C3");
    t.keys.add({[this] { EXPECT_EQ(bar(), 4); }, key::Down, leave,
                [this] {
                  EXPECT_TRUE(cursor_on(kReference));
                  EXPECT_EQ(ctx.ACTION, action::add) << "the form's own request again";
                },
                // Enter on the reference opens the table again.
                key::Enter, [this] { EXPECT_EQ(bar(), 4); }, key::Enter, key::Enter});
    run();
    EXPECT_EQ(ctx.ACTION, action::none);
    EXPECT_EQ(stored(), "C3|CABLE|M");
  }
}

// An empty item file: the table offers the cost item form at once.
TEST_F(ItemLookupTest, AnEmptyItemFileOffersTheAddFormAndPicksNothingWhenItIsLeft) {
  start("A1");
  t.keys.add({[this] { EXPECT_TRUE(screen_shows("*** COST ITEM ***")); },
              key::Esc, [this] {
                EXPECT_FALSE(screen_shows("COST ITEM"));
                EXPECT_TRUE(cursor_on(kReference));
                EXPECT_EQ(ctx.ACTION, action::add);
              },
              key::Esc});
  run();
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(stored(), "none");
  EXPECT_EQ(ctx.QVMASTER.records(), 0);
}

TEST_F(ItemLookupTest, AnItemAddedIntoAnEmptyFileIsPickedWithEnter) {
  ctx.QVG.DESC = "Steel";
  ctx.QVG.UNIT = "KG";
  ctx.QVGROUP.add();
  start("");
  t.keys.type("N1");
  t.keys.add(key::Enter);
  t.keys.type("New beam");
  t.keys.add({key::Enter, key::Enter,
              key::Enter,       // the group table: Steel
              key::CtrlEnter,   // the totals as they are: the item is added
              [this] {
                EXPECT_FALSE(screen_shows("*** COST ITEM ***"));
                EXPECT_EQ(row(1), line({"N1", "New beam", "Steel", "KG"}));
                EXPECT_EQ(bar(), 1);
              },
              key::Enter, [this] { EXPECT_TRUE(cursor_on(kQuantity)); }, key::Enter});
  run();
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(stored(), "N1|New beam|KG");
}

}  // namespace
