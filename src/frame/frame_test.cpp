// The title screen, the main menu and the sub-menus, driven through the
// headless screen with a scripted keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/procedures.h"
#include "base/keys.h"
#include "base/program_end.h"
#include "screen/window.h"
#include "support/screen_checks.h"
#include "support/test_context.h"

namespace {

// Screen positions of the windows as the placement rule puts them.
constexpr int kMainTop = 2, kMainLeft = 22;

struct MenuItemAt {
  int row, col;
  const char* text;
};
// Main menu items in screen coordinates (window row + 1, window col + 21).
constexpr MenuItemAt kMainItems[] = {
    {7, 33, " Transactions "}, {9, 34, " Cost Items "},         {11, 34, " Group Items "},
    {13, 36, " Reports "},     {15, 30, " Reset Period Costs "}, {17, 37, " Quit "},
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    Screen& s = t.ctx.screen;
    s.set_forced_colour(on(light_grey, black));
    s.blank({1, 1, kScreenRows, kScreenCols});
    s.drop_forced_colour();
  }

  Screen& screen() { return t.ctx.screen; }
  bool highlighted(const MenuItemAt& item) { return screen().at(item.row, item.col).attr == 0x07; }
  // The number (1-based) of the highlighted main menu item, 0 if none.
  int main_highlight() {
    for (int i = 0; i < 6; ++i)
      if (highlighted(kMainItems[i])) return i + 1;
    return 0;
  }
  TestContext t;
};

TEST_F(FrameTest, StartUpCreatesTheFiveFilesAndShowsTheTitle) {
  TestContext fresh;
  fresh.keys.add({std::function<void()>([&] {
                    Screen& s = fresh.ctx.screen;
                    // The title window: 23 x 78, centred across the screen.
                    EXPECT_EQ(s.text(2, 2, 1), to_cp437("╔"));
                    EXPECT_EQ(s.text(22, 28, 26), "Press ENTER to continue...");
                    EXPECT_EQ(s.at(22, 28).attr, on(yellow, blue));
                    EXPECT_EQ(s.text(7, 28, 26), "TRUMBELLASION COST PROGRAM");
                  }),
                  key::Esc});
  fresh.run(QUORVS);
  for (const char* name : {"QVMASTER.DAT", "QVTRANS.DAT", "QVGROUP.DAT", "QVHIST.DAT", "QVCLOSE.DAT"})
    EXPECT_TRUE(std::filesystem::exists(fresh.dir.file(name))) << name;
  // The title sets the date proposed for new transactions.
  EXPECT_EQ(fresh.ctx.LAST_DATE, kTestToday);
}

// The block letters of the product name: window rows 3 to 5, columns 24 to
// 55 (the window opens at screen row 2, column 2), yellow on blue, nothing
// but blue beside them.
TEST_F(FrameTest, TheTitlesBlockLettersLieInColumns24To55) {
  t.keys.add({std::function<void()>([&] {
                Screen& s = screen();
                const std::string block = to_cp437("█"), half = to_cp437("▀");
                int first = 0, last = 0;
                for (int row = 3; row <= 5; ++row) {
                  for (int col = 2; col <= 77; ++col) {
                    const Cell& c = s.at(row + 1, col + 1);
                    if (c.ch == ' ') continue;
                    EXPECT_TRUE(c.ch == static_cast<unsigned char>(block[0]) ||
                                c.ch == static_cast<unsigned char>(half[0]))
                        << "window row " << row << ", column " << col;
                    EXPECT_EQ(c.attr, on(yellow, blue)) << "window row " << row << ", column " << col;
                    if (first == 0 || col < first) first = col;
                    last = std::max(last, col);
                  }
                }
                EXPECT_EQ(first, 24);
                EXPECT_EQ(last, 55);
              }),
              key::Esc});
  t.run(TITLE);
}

TEST_F(FrameTest, TitleClosedWithEscOrCtrlEscEndsWithoutTheMenu) {
  for (int k : {key::Esc, key::CtrlEsc}) {
    t.keys.add(k);
    t.run(MAIN_MENU);
    // The menu never showed: its items are not on the screen.
    EXPECT_NE(screen().text(7, 33, 14), " Transactions ") << k;
  }
}

TEST_F(FrameTest, EnterOnTheTitleShowsTheMenuOnTransactions) {
  for (int k : {key::Enter, key::CtrlEnter}) {
    TestContext fresh;
    fresh.keys.add({k, std::function<void()>([&] {
                      Screen& s = fresh.ctx.screen;
                      EXPECT_EQ(s.text(kMainTop + 1, kMainLeft + 14, 9), "Quorvesta");
                      EXPECT_EQ(s.text(7, 33, 14), " Transactions ");
                      EXPECT_EQ(s.at(7, 33).attr, 0x07);
                      EXPECT_EQ(s.at(9, 34).attr, 0x70);
                      EXPECT_EQ(s.at(kMainTop, kMainLeft).attr, on(green, blue));
                    }),
                    key::CtrlEsc});
    fresh.open_files();
    fresh.run(MAIN_MENU);
    EXPECT_EQ(fresh.ctx.ACTION, 0);
  }
}

TEST_F(FrameTest, TitleTakesOneCharacterIntoAnswer) {
  t.keys.add({'y', key::Enter, key::CtrlEsc});
  t.run(MAIN_MENU);
  EXPECT_EQ(t.ctx.ANSWER, "Y");
}

TEST_F(FrameTest, TitleEscFirstRestoresTheTypedCharacter) {
  // Esc after typing restores the entry and stays; the second Esc leaves.
  t.keys.add({'y', key::Esc, std::function<void()>([&] { EXPECT_EQ(screen().text(22, 54, 1), " "); }),
              key::Esc});
  t.run(MAIN_MENU);
}

struct EndCase {
  const char* what;
  std::vector<int> keys;
  bool ends;  // else the menu waits again, and Esc then leaves it
};

TEST_F(FrameTest, WaysOfLeavingTheMainMenu) {
  const EndCase cases[] = {
      {"Esc", {key::Esc}, true},
      {"Ctrl+Esc", {key::CtrlEsc}, true},
      {"Enter on Quit", {key::End, key::Enter}, true},
      {"Down on Quit", {key::End, key::Down}, true},
      {"Up on Transactions", {key::Up}, false},
      {"Ctrl+Enter", {key::CtrlEnter}, false},
  };
  for (const EndCase& c : cases) {
    TestContext fresh;
    fresh.open_files();
    fresh.keys.add(key::Enter);  // past the title
    for (int k : c.keys) fresh.keys.add(k);
    if (!c.ends) {
      // Still in the menu, with the highlight back on the first item.
      fresh.keys.add({std::function<void()>([&] { EXPECT_EQ(fresh.ctx.screen.at(7, 33).attr, 0x07) << c.what; }),
                      key::Esc});
    }
    SCOPED_TRACE(c.what);
    fresh.run(MAIN_MENU);
  }
}

TEST_F(FrameTest, LettersMoveTheMainMenuHighlight) {
  t.keys.add({key::Enter, 'g', std::function<void()>([&] { EXPECT_EQ(main_highlight(), 3); }), 'r',
              std::function<void()>([&] { EXPECT_EQ(main_highlight(), 4); }), 'R',
              std::function<void()>([&] { EXPECT_EQ(main_highlight(), 5); }), 'x',
              std::function<void()>([&] {
                EXPECT_EQ(main_highlight(), 5);
                EXPECT_EQ(t.display.beeps, 1);
              }),
              key::Esc});
  t.run(MAIN_MENU);
}

TEST_F(FrameTest, AfterACalledProcedureTheMenuWaitsOnItsFirstItem) {
  // "Cost Items" on an empty item file opens the cost item form at once; Esc
  // leaves it and the table, and the menu waits again with the highlight on
  // Transactions instead of ending.
  t.keys.add({key::Enter, key::Down, key::Enter, key::Esc,
              std::function<void()>([&] { EXPECT_EQ(main_highlight(), 1); }), key::Esc});
  t.run(MAIN_MENU);
}

// The sub-menus: where they open and how they are left.
struct SubMenuCase {
  const char* name;
  int main_item;     // which main menu item opens it
  int top, left;     // where it opens
  int rows, cols;
  const char* exit;  // its last item
  int items;
};
constexpr SubMenuCase kSubMenus[] = {
    {"transactions", 1, 8, 47, 15, 32, " Exit ", 5},
    {"reports", 4, 6, 45, 15, 34, " Exit ", 6},
};

TEST_F(FrameTest, SubMenusOpenBelowTheirItemAndReturnEveryWay) {
  for (const SubMenuCase& m : kSubMenus) {
    const std::vector<std::vector<int>> ways = {
        {key::Esc}, {key::CtrlEsc}, {key::End, key::Enter}, {key::End, key::Down}};
    for (const auto& way : ways) {
      TestContext fresh;
      fresh.open_files();
      fresh.keys.add(key::Enter);
      for (int i = 1; i < m.main_item; ++i) fresh.keys.add(key::Down);
      fresh.keys.add({key::Enter, std::function<void()>([&] {
                        Screen& s = fresh.ctx.screen;
                        EXPECT_EQ(s.text(m.top, m.left, 1), to_cp437("╔")) << m.name;
                        EXPECT_EQ(s.text(m.top + m.rows - 1, m.left + m.cols - 1, 1), to_cp437("╝")) << m.name;
                      })});
      for (int k : way) fresh.keys.add(k);
      // Back in the main menu: the sub-menu's window is gone and the
      // highlight is on the main menu's first item.
      fresh.keys.add({std::function<void()>([&] {
                        Screen& s = fresh.ctx.screen;
                        EXPECT_NE(s.text(m.top, m.left, 1), to_cp437("╔")) << m.name;
                        EXPECT_EQ(s.at(7, 33).attr, 0x07) << m.name;
                      }),
                      key::Esc});
      SCOPED_TRACE(m.name);
      fresh.run(MAIN_MENU);
    }
  }
}

TEST_F(FrameTest, SubMenuUpOnTopItemAndCtrlEnterKeepItOpen) {
  // Transactions menu: items at screen row 8 + 4 = 12, col 47 + 11 = 58.
  t.keys.add({key::Enter, key::Enter, key::Down, key::CtrlEnter,
              std::function<void()>([&] { EXPECT_EQ(screen().at(12, 58).attr, 0x07); }), key::Up,
              std::function<void()>([&] {
                EXPECT_EQ(screen().at(12, 58).attr, 0x07);
                EXPECT_EQ(screen().text(8, 47, 1), to_cp437("╔"));
              }),
              key::Esc, key::Esc});  // out of the sub-menu, then out of the main menu
  t.run(MAIN_MENU);
}

TEST_F(FrameTest, SubMenuLetters) {
  // Transactions: "r" twice, then "x" beeps. Items: Entries (12,58),
  // Report by Entry (14,54), Report by Reference (16,52).
  t.keys.add({key::Enter, key::Enter, 'r', std::function<void()>([&] { EXPECT_EQ(screen().at(14, 54).attr, 0x07); }),
              'r', std::function<void()>([&] { EXPECT_EQ(screen().at(16, 52).attr, 0x07); }), 'x',
              std::function<void()>([&] {
                EXPECT_EQ(screen().at(16, 52).attr, 0x07);
                EXPECT_EQ(t.display.beeps, 1);
              }),
              key::Esc,
              // Reports: "g" twice. Items: Group Costs (12,55), Group Listing (16,55).
              key::Down, key::Down, key::Down, key::Enter, 'g',
              std::function<void()>([&] { EXPECT_EQ(screen().at(12, 55).attr, 0x07); }), 'g',
              std::function<void()>([&] { EXPECT_EQ(screen().at(16, 55).attr, 0x07); }), key::Esc, key::Esc});
  t.run(MAIN_MENU);
}

// The first entry number a run proposes is free: the one after the highest
// in the journal, and 1 for an empty one; the next add proposes the one
// after it, as in any run.
TEST(QuorvsTest, TheFirstEntryProposedFollowsTheJournalsHighest) {
  struct Case {
    std::vector<std::int16_t> journal;
    const char *first, *second;  // as the entry number field shows them
  };
  const Case cases[] = {
      {{}, "   1", "   2"},
      {{1, 2, 3, 30, 4}, "  31", "  32"},
      {{-5}, "   1", "   2"},
  };
  for (const Case& c : cases) {
    TempDir files;
    {
      TestContext before("", files.path());
      before.open_files();
      for (std::int16_t n : c.journal) {
        before.ctx.QVTRANS.clear();
        before.ctx.QVT.NTRY = n;
        before.ctx.QVT.REF = "R";
        before.ctx.QVTRANS.add();
        ASSERT_EQ(before.ctx.QVTRANS.error_code(), 0);
      }
    }
    // The program started again on those files: the title, "Transactions",
    // "Entries"; the add form twice (at once on an empty journal), each left
    // with Esc; then out to the end.
    TestContext t("", files.path());
    Context& ctx = t.ctx;
    auto entry_shown = [&](const char* expected) {
      return std::function<void()>([&ctx, expected] {
        EXPECT_TRUE(screen_shows(ctx.screen, "*** TRANSACTION ***"));
        EXPECT_TRUE(screen_shows(ctx.screen, std::string("Entry No.  ") + expected)) << expected;
      });
    };
    t.keys.add({key::Enter, key::Enter, key::Enter});
    if (c.journal.empty()) {
      t.keys.add({entry_shown(c.first), key::Esc});  // the empty table leaves with its form
      t.keys.add({key::Enter, entry_shown(c.second), key::Esc});
    } else {
      t.keys.add({key::Ins, entry_shown(c.first), key::Esc, key::Ins, entry_shown(c.second), key::Esc, key::Esc});
    }
    t.keys.add({key::Esc, key::Esc});
    t.run(QUORVS);
    EXPECT_EQ(ctx.QVTRANS.records(), static_cast<std::int64_t>(c.journal.size()));
  }
}

// A directory from before the history was kept: its three files open as
// they were, and the history files are made beside them, empty.
TEST(QuorvsTest, ThreeFilesFromBeforeTheHistoryOpenWithAnEmptyHistory) {
  TempDir dir;
  {
    TestContext before("", dir.path());
    for (KeyedFile* f : {static_cast<KeyedFile*>(&before.ctx.QVMASTER), static_cast<KeyedFile*>(&before.ctx.QVTRANS),
                         static_cast<KeyedFile*>(&before.ctx.QVGROUP)}) {
      f->create();
    }
    before.ctx.QVM.NUM = "A1";
    before.ctx.QVMASTER.add();
    ASSERT_EQ(before.ctx.QVMASTER.error_code(), 0);
  }
  ASSERT_FALSE(std::filesystem::exists(dir.file("QVHIST.DAT")));
  TestContext t("", dir.path());
  t.keys.add(key::Esc);
  t.run(QUORVS);
  EXPECT_EQ(t.ctx.QVMASTER.records(), 1);
  EXPECT_EQ(t.ctx.QVHIST.error_code(), 0) << t.ctx.QVHIST.error();
  EXPECT_EQ(t.ctx.QVHIST.records(), 0);
  EXPECT_EQ(t.ctx.QVCLOSE.records(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("QVCLOSE.DAT")));
}

TEST(QuorvsTest, AForeignDataFileEndsTheProgramAndIsLeftAsItWas) {
  TestContext t;
  const std::string path = t.dir.file("QVGROUP.DAT");
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("not a data file\n", f);
    std::fclose(f);
  }
  try {
    t.run(QUORVS);
    FAIL() << "the program went on";
  } catch (const ProgramEnd& e) {
    EXPECT_NE(e.status, 0);
    EXPECT_NE(e.message.find("QVGROUP.DAT"), std::string::npos) << e.message;
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  char buf[64] = {};
  std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buf, "not a data file\n");
}

}  // namespace
