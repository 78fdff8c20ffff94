// The period reset driven through the headless screen, checked against the
// files: the confirmation window and its keys, the stand-by window, what the
// reset changes and what it leaves, and a write the engine refuses part-way.

#include "processing/pdreset.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/keys.h"
#include "processing/postrns.h"
#include "processing/resetpd.h"
#include "support/processing_fixture.h"

namespace {

// The text of `width` cells of what the display was last sent.
std::string sent(const HeadlessDisplay& display, int row, int col, int width) {
  std::string s;
  for (int c = col; c < col + width; ++c) s += static_cast<char>(display.last.at(row, c).ch);
  return s;
}

struct PeriodReset : ProcessingTest {
  PeriodReset() {
    item("A1", "Diesel", 82000, 5, 50, 9, 90);
    item("B2", "Paint", 82100, -1.5, -15.25, 4, 40);
    item("C3", "Nails", 82200, 0, 0, 1, 1);
    transaction(1, 82500, "A1", "Diesel", 2, 20);
  }
  const std::vector<std::string> reset_items = {
      "A1|Diesel|Fuel|L|82000|0|0|9|90|0|",
      "B2|Paint|Fuel|L|82100|0|0|4|40|0|",
      "C3|Nails|Fuel|L|82200|0|0|1|1|0|",
  };
};

// With the whole screen as the current area the confirmation window (8 by
// 50) opens at row 2, centred at column 16.
constexpr int kTop = 2, kLeft = 16;

TEST_F(PeriodReset, TheConfirmationWindowWaitsOnItsOneCharacterField) {
  t.keys.add(
      {[&] {
         const Screen& s = ctx.screen;
         EXPECT_EQ(s.text(kTop, kLeft, 50), "\xC9" + std::string(48, '\xCD') + "\xBB");
         EXPECT_EQ(s.text(kTop + 1, kLeft, 50), "\xBA              *** PERIOD RESET ***              \xBA");
         EXPECT_EQ(s.text(kTop + 2, kLeft, 50), "\xCC" + std::string(48, '\xCD') + "\xB9");
         EXPECT_EQ(s.text(kTop + 3, kLeft, 50), "\xBA    THIS PROCEDURE WILL RESET PERIOD QUANTITIES \xBA");
         EXPECT_EQ(s.text(kTop + 4, kLeft, 50), "\xBA AND AMOUNTS TO ZERO." + std::string(27, ' ') + "\xBA");
         EXPECT_EQ(s.text(kTop + 5, kLeft, 50), "\xC7" + std::string(48, '\xC4') + "\xB6");
         EXPECT_EQ(s.text(kTop + 6, kLeft, 50), "\xBA   Press Enter to continue or ESC to cancel     \xBA");
         EXPECT_EQ(s.text(kTop + 7, kLeft, 50), "\xC8" + std::string(48, '\xCD') + "\xBC");
         EXPECT_EQ(s.at(kTop, kLeft).attr, on(black, red));
         EXPECT_EQ(s.at(kTop + 5, kLeft + 10).attr, on(black, red));
         EXPECT_EQ(s.at(kTop + 1, kLeft + 15).attr, on(yellow, red));
         EXPECT_EQ(s.at(kTop + 6, kLeft + 1).attr, on(yellow, red));
         for (int col = 3; col <= 48; ++col) {
           if (col == 46) continue;
           EXPECT_EQ(s.at(kTop + 6, kLeft + col - 1).attr, on(light_cyan, red)) << col;
         }
         // The answer field, in reverse colours while the cursor is in it.
         EXPECT_EQ(s.at(kTop + 6, kLeft + 45).attr, reverse(on(light_cyan, red)));
         EXPECT_TRUE(s.cursor().visible);
         EXPECT_EQ(s.cursor().row, kTop + 6);
         EXPECT_EQ(s.cursor().col, kLeft + 45);
       },
       key::Esc});
  t.run(PDRESET);
  EXPECT_FALSE(screen_shows(ctx.screen, "PERIOD RESET"));
}

struct AnswerCase {
  const char* name;
  std::vector<int> keys;  ///< after a check that the field is blank, when 0
  bool resets;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

constexpr int kBlankField = 0;

const AnswerCase kAnswers[] = {
    {"Enter resets", {key::Enter}, true},
    {"Ctrl+Enter resets", {key::CtrlEnter}, true},
    {"Esc cancels", {key::Esc}, false},
    {"Ctrl+Esc cancels", {key::CtrlEsc}, false},
    {"a typed character is taken and Enter then resets", {'y', key::Enter}, true},
    {"a typed character and Ctrl+Enter reset", {'n', key::CtrlEnter}, true},
    {"Esc first takes a typed character back and a second Esc cancels",
     {'y', key::Esc, kBlankField, key::Esc},
     false},
    {"a typed character and Ctrl+Esc cancel", {'y', key::CtrlEsc}, false},
    {"Up comes back to the field", {key::Up, key::Enter}, true},
};

struct Answers : PeriodReset, testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, ResetOrLeaveEverythingAsItWas) {
  const AnswerCase& c = GetParam();
  const std::vector<std::string> items_before = items(), journal_before = journal();
  for (int k : c.keys) {
    if (k == kBlankField) {
      t.keys.add([&] {
        EXPECT_TRUE(screen_shows(ctx.screen, "PERIOD RESET"));
        EXPECT_EQ(ctx.screen.text(kTop + 6, kLeft + 45, 1), " ");
      });
    } else {
      t.keys.add(k);
    }
  }
  t.run(PDRESET);
  EXPECT_EQ(items(), c.resets ? reset_items : items_before);
  EXPECT_EQ(journal(), journal_before);
  EXPECT_FALSE(screen_shows(ctx.screen, "PERIOD RESET"));
}

INSTANTIATE_TEST_SUITE_P(Keys, Answers, testing::ValuesIn(kAnswers), case_name<AnswerCase>);

TEST_F(PeriodReset, TheTypedCharacterGoesIntoAnswerInCapitals) {
  t.keys.add({'y', key::Enter});
  t.run(PDRESET);
  EXPECT_EQ(ctx.ANSWER, "Y");
}

// The stand-by window is on the display while the run goes on and gone when
// it returns; with the whole screen as the current area it opens at row 2,
// centred at column 22. It opens and closes as well over an empty file.
TEST_F(PeriodReset, TheStandByWindowShowsWhileTheRunGoesOn) {
  constexpr int kRunTop = 2, kRunLeft = 22;
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "no cost items" : "three cost items");
    TestContext fresh;
    fresh.open_files();
    TestContext& run = empty ? fresh : t;
    run.run(RESETPD);
    ASSERT_EQ(run.display.presents, 1);
    const HeadlessDisplay& d = run.display;
    EXPECT_EQ(sent(d, kRunTop, kRunLeft, 37), "\xC9" + std::string(35, '\xCD') + "\xBB");
    EXPECT_EQ(sent(d, kRunTop + 1, kRunLeft, 37), "\xBA           PLEASE STANDBY          \xBA");
    EXPECT_EQ(sent(d, kRunTop + 2, kRunLeft, 37), "\xCC" + std::string(35, '\xCD') + "\xB9");
    EXPECT_EQ(sent(d, kRunTop + 3, kRunLeft, 37), "\xBA   PERIOD AMOUNTS BEING RESET...   \xBA");
    EXPECT_EQ(sent(d, kRunTop + 4, kRunLeft, 37), "\xC8" + std::string(35, '\xCD') + "\xBC");
    EXPECT_EQ(d.last.at(kRunTop, kRunLeft).attr, on(black, magenta));
    EXPECT_EQ(d.last.at(kRunTop + 1, kRunLeft + 11).attr, on(yellow, magenta));
    for (int col = 13; col <= 27; ++col)
      EXPECT_EQ(d.last.at(kRunTop + 1, kRunLeft + col - 1).attr, on(yellow, magenta, true)) << col;
    EXPECT_EQ(d.last.at(kRunTop + 1, kRunLeft + 27).attr, on(yellow, magenta));
    EXPECT_EQ(d.last.at(kRunTop + 3, kRunLeft + 4).attr, on(yellow, magenta));
    EXPECT_FALSE(d.last_cursor.visible);
    EXPECT_FALSE(screen_shows(run.ctx.screen, "PLEASE STANDBY"));
  }
  EXPECT_EQ(items(), reset_items);
}

TEST_F(PeriodReset, ASecondResetChangesNothingMore) {
  t.run(RESETPD);
  t.run(RESETPD);
  EXPECT_EQ(items(), reset_items);
  EXPECT_EQ(journal(), std::vector<std::string>{"1|82500|R1|A1|Diesel|L|2|20"});
}

TEST_F(PeriodReset, TransactionsStillInTheJournalArePostedIntoTheNewPeriod) {
  t.run(RESETPD);
  t.run(POSTRNS);
  EXPECT_EQ(items(), (std::vector<std::string>{
                         "A1|Diesel|Fuel|L|82500|2|20|11|110|0|",
                         "B2|Paint|Fuel|L|82100|0|0|4|40|0|",
                         "C3|Nails|Fuel|L|82200|0|0|1|1|0|",
                     }));
  EXPECT_EQ(journal(), std::vector<std::string>{});
}

// The reset's write refused by the engine (it cannot happen to fields
// outside the keys, but a run must not take it for done): no item is reset,
// and the stop box shows the error. The disk failures at every write and
// sync of the run are in run_failure_test.cpp.
TEST_F(PeriodReset, ARefusedWriteResetsNothing) {
  const std::vector<std::string> items_before = items();
  {
    t.engine.inject_write_error(1, file_error::duplicate_key);
    t.keys.add({[&] {
                  EXPECT_TRUE(screen_shows(ctx.screen, "Program Stop"));
                  EXPECT_TRUE(screen_shows(ctx.screen, "'CREATES DUPLICATE KEY'"));
                },
                key::Enter});
    t.run(RESETPD);
    EXPECT_EQ(items(), items_before);
  }
}

}  // namespace
