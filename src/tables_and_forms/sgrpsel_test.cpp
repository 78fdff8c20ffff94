// The single group window driven by the keyboard: which paths print, which
// print nothing, and what REPORT_GROUP holds afterwards.

#include <gtest/gtest.h>

#include "support/golden.h"
#include "tables_and_forms/sgrpsel.h"
#include "reports/reports.h"
#include "base/keys.h"

namespace {

// With the whole screen as the current area the window (5 by 43) opens at
// screen row 2, column 19; its group field is at screen row 5, column 39.
constexpr int kTop = 2, kLeft = 19;
constexpr int kFieldRow = kTop + 3, kFieldCol = kLeft + 20;

struct SingleGroupWindow : ReportsTest {
  SingleGroupWindow() {
    group("Fuel", "L");
    group("Materials", "KG");
    group("Zinc", "KG");
    item("A1", "Diesel", "Fuel", "L", 0, 1, 2, 3, 4);
    item("B22", "Paint", "Materials", "KG", 0, 1, 2, 3, 4);
  }
  /// The group the run printed ("" when nothing was printed).
  std::string printed_group() const {
    if (t.printer.out.empty()) return "";
    const std::size_t at = t.printer.out.find("\n\n\n\r") + 4;
    return std::string(Text<20>(std::string_view(t.printer.out).substr(at, 20)).trimmed());
  }
  /// The group field wherever the window opened (it opens below the area
  /// last edited, so not always at the same place).
  std::string field() const {
    for (int row = 1; row <= kScreenRows; ++row) {
      const std::size_t at = ctx.screen.text(row, 1, kScreenCols).find("Group to print:");
      if (at != std::string::npos) return ctx.screen.text(row, static_cast<int>(at) + 18, 20);
    }
    return "";
  }
  bool group_table_shown() const {
    for (int row = 1; row <= kScreenRows; ++row)
      if (ctx.screen.text(row, 1, kScreenCols).find("GROUPS") != std::string::npos) return true;
    return false;
  }
  /// A pause in the script that checks the group table is (or is not) open.
  ScriptStep expect_table(bool shown) {
    return [this, shown] { EXPECT_EQ(group_table_shown(), shown); };
  }
};

TEST_F(SingleGroupWindow, WindowShowsItsFramesTextsAndTheGroupField) {
  ctx.REPORT_GROUP = "Fuel";
  t.keys.add({[&] {
                const Screen& s = ctx.screen;
                EXPECT_EQ(s.text(kTop, kLeft, 43), "\xC9" + std::string(41, '\xCD') + "\xBB");
                EXPECT_EQ(s.text(kTop + 1, kLeft, 43),
                          "\xBA          SINGLE GROUP REPORT            \xBA");
                EXPECT_EQ(s.text(kTop + 2, kLeft, 43), "\xCC" + std::string(41, '\xCD') + "\xB9");
                EXPECT_EQ(s.text(kTop + 3, kLeft, 43),
                          "\xBA  Group to print:  Fuel                  \xBA");
                EXPECT_EQ(s.text(kTop + 4, kLeft, 43), "\xC8" + std::string(41, '\xCD') + "\xBC");
                EXPECT_EQ(s.at(kTop, kLeft).attr, on(green, blue));
                EXPECT_EQ(s.at(kTop + 1, kLeft + 11).attr, on(yellow, blue));
                EXPECT_EQ(s.at(kTop + 3, kLeft + 3).attr, on(yellow, blue));
                EXPECT_EQ(s.at(kFieldRow, kFieldCol).attr, on(black, light_grey));  // being edited
              },
              key::CtrlEsc});
  t.run(SGRPSEL);
  EXPECT_EQ(ctx.screen.text(kFieldRow, kFieldCol, 20), std::string(20, ' '));  // the window is gone
}

TEST_F(SingleGroupWindow, EnterOnAGroupThatExistsPrintsItAtOnce) {
  type("Materials");
  t.keys.add(key::Enter);
  t.run(SGRPSEL);
  EXPECT_EQ(printed_group(), "Materials");
  EXPECT_EQ(t.printer.runs, 1);
  EXPECT_EQ(ctx.ACTION, action::change);
  EXPECT_NE(t.printer.out.find("B22"), std::string::npos);
}

// Found regardless of case, printed under the stored description: typing
// "fuel" prints the group "Fuel" and its items, not an empty "fuel" report.
TEST_F(SingleGroupWindow, AGroupTypedInOtherCapitalsPrintsUnderItsStoredDescription) {
  type("fUEL");
  t.keys.add(key::Enter);
  t.run(SGRPSEL);
  EXPECT_EQ(ctx.REPORT_GROUP, Text<20>("Fuel"));
  EXPECT_EQ(printed_group(), "Fuel");
  EXPECT_NE(t.printer.out.find("A1       Diesel"), std::string::npos);
}

TEST_F(SingleGroupWindow, AnUnknownNameOpensTheTableAtTheNextGroupAndThePickPrints) {
  type("G");
  t.keys.add({key::Enter, expect_table(true), key::Enter});  // the bar is on "Materials"
  t.run(SGRPSEL);
  EXPECT_EQ(ctx.REPORT_GROUP, Text<20>("Materials"));
  EXPECT_EQ(printed_group(), "Materials");
  EXPECT_EQ(ctx.ACTION, action::change);
}

TEST_F(SingleGroupWindow, LeavingTheTableWithoutAPickReturnsToTheGroupField) {
  type("G");
  t.keys.add({key::Enter, key::Esc,
              [&] {
                EXPECT_FALSE(group_table_shown());
                EXPECT_EQ(t.printer.runs, 0);
                EXPECT_EQ(ctx.ACTION, action::none);  // restored
              },
              key::CtrlHome});
  type("Zinc");
  t.keys.add(key::Enter);
  t.run(SGRPSEL);
  EXPECT_EQ(printed_group(), "Zinc");
  EXPECT_EQ(t.printer.runs, 1);
}

TEST_F(SingleGroupWindow, PathsThatCloseTheWindowWithoutPrinting) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> keys;
  };
  const std::vector<Case> cases = {
      {"Esc on the unchanged field", {key::Esc}},
      {"Esc restores a changed field, a second Esc leaves", {'X', key::Esc, key::Esc}},
      {"Ctrl+Esc after typing", {'X', 'Y', key::CtrlEsc}},
      {"Ctrl+Esc in the table of an unknown name closes the table; then Esc",
       {'Q', key::Enter, expect_table(true), key::CtrlEsc, key::Esc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.printer = CapturePrinter{};
    ctx.REPORT_GROUP = "Fuel";
    for (const ScriptStep& s : c.keys) t.keys.add(s);
    t.run(SGRPSEL);
    EXPECT_EQ(t.printer.runs, 0);
  }
}

TEST_F(SingleGroupWindow, UpOnTheGroupFieldComesBackToIt) {
  ctx.REPORT_GROUP = "Fuel";
  t.keys.add({key::Up, key::Enter});
  t.run(SGRPSEL);
  EXPECT_EQ(printed_group(), "Fuel");
}

// Ctrl+Enter handles every field from the group to the print trigger in one
// pass: with an unknown name the table opens, and whatever the group buffer
// holds when it closes is printed, chosen or not.
TEST_F(SingleGroupWindow, CtrlEnterWithAnUnknownNamePrintsWhateverTheTableLeft) {
  type("Mb");
  t.keys.add({key::CtrlEnter, expect_table(true), key::Esc});
  t.run(SGRPSEL);
  EXPECT_EQ(t.printer.runs, 1);
  EXPECT_EQ(printed_group(), ctx.REPORT_GROUP.trimmed());  // the table left "Zinc", the next group after "Mb"
  EXPECT_EQ(ctx.ACTION, action::change);
}

TEST_F(SingleGroupWindow, TheGroupPrintedLastIsOfferedTheNextTime) {
  type("Zinc");
  t.keys.add(key::Enter);
  t.run(SGRPSEL);
  t.keys.add({[&] { EXPECT_EQ(field(), Text<20>("Zinc").str()); }, key::Enter});
  t.run(SGRPSEL);
  EXPECT_EQ(t.printer.runs, 2);
  EXPECT_EQ(printed_group(), "Zinc");
}

}  // namespace
