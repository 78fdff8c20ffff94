/*
 * Checks, on a scripted keyboard and an in-memory display, how a window picks its place, draws its
 * spec, moves values between variables and cells, and gives back what it covered. A window takes
 * its position from the screen's current area when it is constructed, so the tests set that area
 * first and build the window after it. Its destructor puts the screen back, so inner scopes mark
 * where a window closes. The last test covers the conversion of UTF-8 text to one-byte screen
 * codes.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace {

struct Rig {
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  // Declared last, so it is built after the keyboard and display it is given and destroyed before
  // them.
  Screen screen{keys, display};
};

// Rows and columns count from 1 on a 25 by 80 screen. The transactions menu has its area at row 7,
// column 33, 14 wide, so it opens at row 7+1=8 and column 33+14=47. At row 20 a 10-row window
// would end at row 30, so it goes above, at 20-10=10. With room on neither side, 20 columns centre
// at (80-20)/2+1=31.
TEST(WindowPlacement, BelowAndRightOfTheCurrentAreaElseAboveOrLeftElseCentred) {
  struct Case {
    const char* what;
    // Row, column, height and width, in that order.
    Area area;
    int rows, cols;
    int top, left;
  } cases[] = {
      {"main menu after the screen is blanked", {1, 1, 25, 80}, 21, 38, 2, 22},
      {"title window: centred across", {1, 1, 25, 80}, 23, 78, 2, 2},
      {"transactions menu below its item", {7, 33, 1, 14}, 15, 32, 8, 47},
      {"reports menu fits neither below nor above", {13, 36, 1, 9}, 15, 34, 6, 45},
      {"above the area", {20, 5, 1, 5}, 10, 20, 10, 10},
      {"exactly fits below", {15, 5, 1, 5}, 10, 20, 16, 10},
      {"left of the area", {3, 70, 1, 5}, 5, 20, 4, 51},
      {"exactly fits right", {3, 50, 1, 11}, 5, 20, 4, 61},
      {"centred across: room on neither side", {3, 10, 1, 60}, 5, 20, 4, 31},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.screen.set_current_area(c.area);
    Window w(rig.screen, {c.rows, c.cols, 0x17});
    EXPECT_EQ(w.top(), c.top) << c.what;
    EXPECT_EQ(w.left(), c.left) << c.what;
  }
}

TEST(Window, OpeningFillsAndClosingRestoresCellsAndCursorExactly) {
  Rig rig;
  // Letter and colour follow different sums, so a cell restored one row down and one column left
  // has the right letter but a colour off by 2.
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) rig.screen.at(r, c) = {static_cast<std::uint8_t>('A' + (r + c) % 26),
                                                                   static_cast<Attr>(r * 3 + c)};
  rig.screen.show_cursor(5, 6);
  const ScreenBuffer before = rig.screen.buffer();
  {
    rig.screen.set_current_area({1, 1, 25, 80});
    Window outer(rig.screen, {10, 30, 0x1E});
    EXPECT_EQ(outer.text(1, 1, 30), std::string(30, ' '));
    EXPECT_EQ(outer.cell(10, 30).attr, 0x1E);
    // The window's 10 rows end at top()+9, so this is the first row below it.
    EXPECT_EQ(rig.screen.at(outer.top() + 10, outer.left()).ch, before.at(outer.top() + 10, outer.left()).ch);
    // Hidden before the inner window opens, so closing that one must hide the cursor again
    // although it showed its own.
    rig.screen.hide_cursor();
    ScreenBuffer with_outer = rig.screen.buffer();
    {
      rig.screen.set_current_area({8, 30, 1, 10});
      Window inner(rig.screen, {20, 50, 0x4F});  // overlaps the outer window and the screen's edge rows
      inner.show_cursor(2, 3);
      // Window coordinates start at 1, hence row 2 is top()+1.
      EXPECT_EQ(rig.screen.cursor(), (CursorState{true, inner.top() + 1, inner.left() + 2}));
    }
    EXPECT_TRUE(rig.screen.buffer().cells == with_outer.cells);
    EXPECT_FALSE(rig.screen.cursor().visible);
  }
  EXPECT_TRUE(rig.screen.buffer().cells == before.cells);
  // Closing the outer window also undoes the hide_cursor() made while it was open.
  EXPECT_EQ(rig.screen.cursor(), (CursorState{true, 5, 6}));
}

TEST(Window, DrawsPaintedAreasThenTextsThenValuesInTheirColours) {
  Rig rig;
  double amount = -2.5;
  Text<6> name("Bolts");
  std::int16_t entry = 42;
  Date day = 0;
  WindowSpec spec{12, 40, on(yellow, blue)};
  // Covers rows 2 to 4 and columns 2 to 21.
  spec.painted = {{2, 2, 3, 20, 0x70}};
  spec.texts = {{1, 1, "\u2554\u2550\u2557"},
                {2, 3, std::string("ab\0d", 4)},
                {3, 3, "Qty", on(white, red)}};
  spec.displays = {{5, 2, bind(amount), Format::Dec12(), 0x1F}, {6, 2, bind(day), Format::Date8()}};
  spec.fields = {FieldSpec{FieldKind::pass_through, 9, 9},
                 FieldSpec{.kind = FieldKind::entry, .row = 7, .col = 2, .var = bind(name),
                           .format = Format::Text(6), .attr = 0x2E},
                 FieldSpec{.kind = FieldKind::entry, .row = 8, .col = 2, .var = bind(entry),
                           .format = Format::Num4()},
                 FieldSpec{.kind = FieldKind::menu,
                           .items = {{3, 25, " One "}, {4, 25, " Two "}}},
                 FieldSpec{.kind = FieldKind::list, .row = 10, .col = 2, .rows = 2, .width = 10}};
  // Any non-zero key will do: the check for 0 below then shows that opening the window cleared it.
  rig.screen.set_last_key(257);
  Window w(rig.screen, std::move(spec));

  EXPECT_EQ(w.text(1, 1, 4), "\xC9\xCD\xBB ");
  EXPECT_EQ(w.cell(1, 1).attr, on(yellow, blue));  // no colour of its own: the one there
  // The explicit length of 4 carries the NUL into the text, where it reads back as a blank.
  EXPECT_EQ(w.text(2, 3, 4), "ab d");
  EXPECT_EQ(w.cell(2, 3).attr, 0x70);
  EXPECT_EQ(w.cell(3, 3).attr, on(white, red));
  EXPECT_EQ(w.cell(3, 6).attr, 0x70);
  // The sign trails the number, and a positive value has a blank there.
  EXPECT_EQ(w.text(5, 2, 12), std::string(7, ' ') + "2.50-");
  EXPECT_EQ(w.cell(5, 2).attr, 0x1F);
  EXPECT_EQ(w.text(6, 2, 8), "  /  /  ");
  EXPECT_EQ(w.text(7, 2, 6), "Bolts ");
  EXPECT_EQ(w.cell(7, 2).attr, 0x2E);
  EXPECT_EQ(w.text(8, 2, 4), "  42");
  EXPECT_EQ(w.cell(8, 2).attr, on(yellow, blue));
  EXPECT_EQ(w.text(3, 25, 5), " One ");
  EXPECT_EQ(w.cell(3, 26).attr, on(yellow, blue));  // no highlight until the menu is entered
  EXPECT_EQ(w.text(10, 2, 10), std::string(10, ' '));
  EXPECT_EQ(rig.screen.last_key(), 0);
  EXPECT_EQ(w.field(), 0);
}

TEST(Window, DisplayShowsTheVariablesAsTheyAreNow) {
  Rig rig;
  // The spec binds to these variables rather than to their present values, so they are declared
  // before the window and outlive it.
  double amount = 1;
  Text<4> code("ab");
  WindowSpec spec{5, 30, 0x07};
  spec.displays = {{1, 1, bind(amount), Format::Dec13()}};
  spec.fields = {FieldSpec{},
                 FieldSpec{.kind = FieldKind::entry, .row = 2, .col = 1, .var = bind(code), .format = Format::Text(4)}};
  Window w(rig.screen, std::move(spec));
  amount = 1234.567;
  code = "wxyz";
  // Fields count from 1, so this redraws the code alone and the amount still shows 1.00.
  w.display(2);
  EXPECT_EQ(w.text(1, 1, 13), std::string(8, ' ') + "1.00 ");
  EXPECT_EQ(w.text(2, 1, 4), "wxyz");
  // Displays, unlike fields, are indexed from 0.
  w.display_value(0);
  EXPECT_EQ(w.text(1, 1, 13), std::string(5, ' ') + "1234.57 ");
  amount = 0;
  code = "q";
  w.display_all();
  EXPECT_EQ(w.text(1, 1, 13), std::string(8, ' ') + "0.00 ");
  EXPECT_EQ(w.text(2, 1, 4), "q   ");
}

// Taking the screen: a text that still reads as the variable's own display
// leaves the variable alone, so a pass over the screen rounds nothing.
TEST(Window, TakeAllStoresOnlyTextsThatDifferFromTheVariables) {
  // The double nearest 2.675 lies slightly below it, yet its display must round to 2.68 for the
  // third case to leave it alone. A blank amount is stored as 0, while letters store nothing.
  struct Case {
    const char* shown;  // typed over the amount field; nullptr: untouched
    double expected;
  } cases[] = {
      {nullptr, 2.675},
      {"       12.5 ", 12.5},
      {"        2.68 ", 2.675},  // reads as its own display
      {"        2.68-", -2.68},
      {"      abc   ", 2.675},  // no number: never stored
      {"            ", 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    double amount = 2.675;
    Text<8> name("old");
    Date day = 0;
    WindowSpec spec{5, 40, 0x07};
    spec.fields = {FieldSpec{},
                   FieldSpec{.kind = FieldKind::entry, .row = 1, .col = 1, .var = bind(amount), .format = Format::Dec13()},
                   FieldSpec{.kind = FieldKind::entry, .row = 2, .col = 1, .var = bind(name), .format = Format::Text(8),
                             .left_justify = true},
                   FieldSpec{.kind = FieldKind::entry, .row = 3, .col = 1, .var = bind(day), .format = Format::Date8()}};
    Window w(rig.screen, std::move(spec));
    // Writing changes only cells; the variables follow at take_all(). The 12-character texts leave
    // column 13, the sign's place, blank as first drawn.
    if (c.shown) w.write(1, 1, c.shown);
    w.write(2, 1, "  new   ");
    w.write(3, 1, "010590  ");
    w.take_all();
    EXPECT_EQ(amount, c.expected) << (c.shown ? c.shown : "untouched");
    EXPECT_EQ(name, "new");
    EXPECT_EQ(format_date8(day), " 1/05/90");
  }
}

TEST(ToCp437, LineAndBlockCharactersBecomeTheirCodes) {
  EXPECT_EQ(to_cp437("\u2500\u2502\u250C\u2510\u2514\u2518\u251C\u2524"), "\xC4\xB3\xDA\xBF\xC0\xD9\xC3\xB4");
  EXPECT_EQ(to_cp437("\u2588\u2580\u2191\u2193"), "\xDB\xDF\x18\x19");
  EXPECT_EQ(to_cp437(std::string("a\0b", 3)), std::string("a\0b", 3));
  // A character without a code gives a single question mark, not one for each of its three UTF-8
  // bytes.
  EXPECT_EQ(to_cp437("\u20AC"), "?");
  EXPECT_EQ(repeat("\xCD", 3), "\xCD\xCD\xCD");
  EXPECT_EQ(repeat("ab", 0), "");
}

}  // namespace
