// The status line after the actions that say what they did: a report, a
// posting, a period reset; its message stays until the next key, and a
// record written by a form says nothing.

#include <gtest/gtest.h>

#include <string>

#include "base/keys.h"
#include "frame/procedures.h"
#include "support/processing_fixture.h"

namespace {

using namespace key;

struct StatusCase {
  const char* name;
  void (*procedure)(Context&);
  std::vector<int> keys;  ///< from the start of the procedure to the finished action
  const char* says;       ///< at the left of row 25 afterwards
  std::vector<int> leave;
  void (*setup)(ReportsTest&) = nullptr;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

const char* const kLongPath =
    "/srv/reports/quarterly/cost-office/the-long-name-of-a-folder/and-another-one/costs.pdf";

// The files hold the item A1 of the group Fuel, transactions 1 and 2 of it
// and transaction 3 of the item B9, which is not on file.
const StatusCase kCases[] = {
    {"a report", TRNSMENU, {'r', Enter}, "1 page printed to the test printer", {Esc}},
    {"a report to a destination too long for the line",
     TRNSMENU,
     {'r', Enter},
     "1 page printed to ...the-long-name-of-a-folder/and-another-one/costs.pdf",
     {Esc},
     [](ReportsTest& f) { f.t.printer.name = kLongPath; }},
    // Two lines a transaction, 27 to a page of 55 lines.
    {"a report of three pages",
     TRNSMENU,
     {'r', Enter},
     "3 pages printed to the test printer",
     {Esc},
     [](ReportsTest& f) {
       for (int n = 4; n <= 60; ++n) f.transaction(n, kTestToday, "R", "A1", "Diesel", "L", 1, 1);
     }},
    {"a report whose printer fault was ignored",
     TRNSMENU,
     {'r', Enter, 'i'},
     "Report not printed in whole: a printer fault was ignored",
     {Esc},
     [](ReportsTest& f) { f.t.printer.fail_writes = 1; }},
    {"posting, with a transaction left",
     TRNSMENU,
     {'p', Enter},
     "2 transactions posted, 1 left in the journal",
     {Esc}},
    {"the period reset", MAIN_MENU, {Enter, 'r', 'r', Enter, Enter}, "Period reset: 1 item", {Esc}},
    {"a record added", MAIN_MENU, {Enter, 'g', Enter, Ins, 0, 'O', 'i', 'l', CtrlEnter}, "", {Esc, Esc}},
};

std::string status_line(std::string_view says) {
  std::string s(says);
  s.resize(73, ' ');
  return s + "F1 Help";
}

struct StatusLine : ReportsTest, testing::WithParamInterface<StatusCase> {
  StatusLine() {
    group("Fuel", "L");
    item("A1", "Diesel", "Fuel", "L", kTestToday, 1, 1, 1, 1);
    transaction(1, kTestToday, "R1", "A1", "Diesel", "L", 2, 3);
    transaction(2, kTestToday, "R2", "A1", "Diesel", "L", 2, 3);
    transaction(3, kTestToday, "R3", "B9", "Nothing", "L", 2, 3);
  }
};

TEST_P(StatusLine, SaysWhatTheActionDidUntilTheNextKey) {
  const StatusCase& c = GetParam();
  if (c.setup) c.setup(*this);
  Screen& screen = ctx.screen;
  screen.show_status_line();
  for (int k : c.keys) t.keys.add(k != 0 ? ScriptStep(k) : ScriptStep(std::function<void()>([] {})));
  t.keys.add(std::function<void()>([&] { EXPECT_EQ(screen.text(25, 1, 80), status_line(c.says)); }));
  // Any key takes the message away, even one that does nothing here.
  t.keys.add({F(2), std::function<void()>([&] { EXPECT_EQ(screen.text(25, 1, 80), status_line("")); })});
  for (int k : c.leave) t.keys.add(k);
  t.run(c.procedure);
  // The pages said are the pages printed.
  if (std::string_view(c.says).find(" printed to ") != std::string_view::npos) {
    EXPECT_EQ(std::to_string(line_feeds(t.printer.out) / 66), std::string(c.says).substr(0, 1));
  }
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen.at(25, col).attr, 0x07) << col;
}

INSTANTIATE_TEST_SUITE_P(Actions, StatusLine, testing::ValuesIn(kCases), case_name<StatusCase>);

}  // namespace
