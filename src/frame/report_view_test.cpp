// F3 in the menus that print reports: each report shown on the screen, and
// back to its menu with the highlight where it was; F3 on any other item
// does nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "frame/procedures.h"
#include "reports/reports.h"
#include "support/golden.h"
#include "support/screen_checks.h"

namespace {

struct MenuItem {
  const char* menu;
  int main_item;  ///< the sub-menu's item in the main menu
  int item;       ///< the item in the sub-menu
  int row, col;   ///< where the item stands on the screen
  const char* name;  ///< what the viewer's row 25 calls it; null: F3 does nothing
};

// The transactions menu opens at screen row 8, column 47, the reports menu
// at row 6, column 45.
constexpr MenuItem kItems[] = {
    {"transactions", 1, 1, 12, 58, nullptr},
    {"transactions", 1, 2, 14, 54, "Report by Entry"},
    {"transactions", 1, 3, 16, 52, "Report by Reference"},
    {"transactions", 1, 4, 18, 53, nullptr},
    {"transactions", 1, 5, 20, 59, nullptr},
    {"reports", 4, 1, 10, 56, "Item Costs"},
    {"reports", 4, 2, 12, 55, "Group Costs"},
    {"reports", 4, 4, 15, 53, "Cost Item Listing"},
    {"reports", 4, 5, 16, 55, "Group Listing"},
    {"reports", 4, 6, 18, 59, nullptr},
};

struct ReportView : ReportsTest {
  ReportView() {
    group("Fuel", "L");
    item("A1", "Diesel", "Fuel", "L", 0, 1, 2, 3, 4);
    transaction(1, kTestToday, "INV-1", "A1", "Diesel", "L", 5, 6);
  }
  /// From the title, on a blank screen as at start-up, into the sub-menu
  /// of `m`, to its item.
  void to_item(const MenuItem& m) {
    ctx.screen.set_forced_colour(on(light_grey, black));
    ctx.screen.blank({1, 1, kScreenRows, kScreenCols});
    ctx.screen.drop_forced_colour();
    t.keys.add(key::Enter);
    for (int i = 1; i < m.main_item; ++i) t.keys.add(key::Down);
    t.keys.add(key::Enter);
    for (int i = 1; i < m.item; ++i) t.keys.add(key::Down);
  }
  bool lit(const MenuItem& m) const { return ctx.screen.at(m.row, m.col).attr == 0x07; }
  bool viewer_shown() const { return trimmed(ctx.screen.text(25, 74, 7)) == "F1 Help"; }
};

TEST_F(ReportView, F3ShowsTheReportAndLeavingGoesBackWithTheHighlightWhereItWas) {
  for (const MenuItem& m : kItems) {
    if (m.name == nullptr) continue;
    for (int leave : {key::Esc, key::CtrlEsc}) {
      SCOPED_TRACE(std::string(m.name) + (leave == key::Esc ? ", Esc" : ", Ctrl+Esc"));
      to_item(m);
      t.keys.add({key::F(3), [&] {
                    EXPECT_TRUE(viewer_shown());
                    EXPECT_EQ(trimmed(ctx.screen.text(25, 1, 20)), m.name);
                    EXPECT_EQ(t.printer.runs, 0);
                  },
                  leave, [&] {
                    EXPECT_FALSE(viewer_shown());
                    EXPECT_TRUE(lit(m));
                  },
                  // Enter there prints that report, once.
                  key::Enter, [&] { EXPECT_EQ(t.printer.runs, 1); }, key::Esc, key::Esc});
      t.run(MAIN_MENU);
      t.printer = CapturePrinter();
    }
  }
}

TEST_F(ReportView, F3OnAnItemThatPrintsNoReportDoesNothing) {
  for (const MenuItem& m : kItems) {
    if (m.name != nullptr) continue;
    SCOPED_TRACE(std::string(m.menu) + " item " + std::to_string(m.item));
    to_item(m);
    t.keys.add({key::F(3), [&] {
                  EXPECT_TRUE(lit(m));
                  EXPECT_FALSE(viewer_shown());
                  EXPECT_FALSE(screen_shows(ctx.screen, "TRANSACTIONS  "));  // no table opened
                },
                key::Esc, key::Esc});
    t.run(MAIN_MENU);
    EXPECT_EQ(t.spools.made, 0);
    EXPECT_EQ(t.printer.runs, 0);
  }
}

TEST_F(ReportView, TheSingleGroupReportAsksForItsGroupFirst) {
  const MenuItem single{"reports", 4, 3, 13, 55, nullptr};
  to_item(single);
  t.keys.add({key::F(3), [&] { EXPECT_TRUE(screen_shows(ctx.screen, "Group to print:")); }});
  type("fuel");
  t.keys.add({key::Enter, [&] {
                EXPECT_TRUE(viewer_shown());
                EXPECT_EQ(trimmed(ctx.screen.text(25, 1, 30)), "Single Group: Fuel");
                EXPECT_TRUE(screen_shows(ctx.screen, "Diesel"));
                EXPECT_EQ(t.printer.runs, 0);
              },
              key::Esc, [&] {
                EXPECT_FALSE(screen_shows(ctx.screen, "Group to print:"));
                EXPECT_TRUE(lit(single));
              },
              // Esc in the group window goes back the same way.
              key::F(3), key::Esc, [&] { EXPECT_TRUE(lit(single)); }, key::Esc, key::Esc});
  t.run(MAIN_MENU);
  EXPECT_EQ(t.printer.runs, 0);
  EXPECT_EQ(t.spools.made, 2);
}

}  // namespace
