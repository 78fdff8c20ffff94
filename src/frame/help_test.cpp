// F1 on every kind of screen, through the whole program on the headless
// screen: the help window opens over the screen with the screen's own
// name, lists its keys, and goes again with Esc or F1, leaving every cell
// and the cursor as they were; the screen then goes on as if F1 had never
// been pressed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "frame/procedures.h"
#include "support/processing_fixture.h"

namespace {

using namespace key;

// The keys a help must list on a screen of windows and fields, and on a box.
const std::vector<std::string> kWindowKeys = {"Up",         "Down",   "Ins",        "Del",
                                              "Enter",      "Esc",    "Ctrl+Enter", "Ctrl+Esc",
                                              "Ctrl+Break", "Ctrl+J", "F10",        "Ctrl+C"};
const std::vector<std::string> kBoxKeys = {"Enter", "Esc", "Ctrl+Break", "F1", "Ctrl+J", "F10", "Ctrl+C"};

struct HelpCase {
  const char* name;
  std::vector<int> reach;          ///< from the start of the procedure to the screen; 0: the user pauses
  const char* title;               ///< of the help window, after "Help: "
  std::vector<std::string> lists;  ///< besides the keys of its kind
  std::vector<int> leave;          ///< from the screen to the end of the procedure
  bool box = false;                ///< one of the screen's boxes, not a window
  void (*procedure)(Context&) = MAIN_MENU;
  void (*setup)(CapturePrinter&) = nullptr;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// From the start: Enter past the title; 'c', 'g', 'r' and 's' move a menu's
// highlight to its item. The files hold the group Fuel, the item A1 Diesel
// of it and transaction 1 of that item.
const HelpCase kCases[] = {
    {"title", {}, "Title", {"main menu"}, {Esc}},
    {"main menu", {Enter}, "Main menu", {"Reset Period Costs", "Quit"}, {Esc}},
    {"transactions menu", {Enter, Enter}, "Transactions menu", {"Post Transactions"}, {Esc, Esc}},
    {"reports menu", {Enter, 'r', Enter}, "Reports menu", {"Single Group"}, {Esc, Esc}},
    {"transaction table",
     {Enter, Enter, Enter},
     "Transactions",
     {"Ctrl+PgUp", "entry number"},
     {Esc, Esc, Esc}},
    {"cost item table", {Enter, 'c', Enter}, "Cost items", {"Ctrl+PgDn", "Backspace", "F5"}, {Esc, Esc}},
    {"item history", {Enter, 'c', Enter, F(5)}, "Item history", {"closed periods", "nothing"}, {Esc, Esc, Esc}},
    {"posted transactions",
     {Enter, Enter, Enter, F(5)},
     "Posted transactions",
     {"newest posting first", "nothing"},
     {Esc, Esc, Esc, Esc}},
    {"group table", {Enter, 'g', Enter}, "Groups", {"PgUp, PgDn"}, {Esc, Esc}},
    {"cost item table as a look-up",
     {Enter, Enter, Enter, Enter, Enter, Enter, Enter},
     "Cost items: pick one",
     {"picks the highlighted record", "without picking"},
     {Esc, CtrlEsc, Esc, Esc, Esc}},
    {"group table as a look-up",
     {Enter, 'r', Enter, 's', Enter, 'Z', Enter},
     "Groups: pick one",
     {"picks the highlighted record"},
     {Esc, Esc, Esc, Esc}},
    {"transaction form",
     {Enter, Enter, Enter, Enter, Right},
     "Transaction",
     {"NOT A NUMBER", "NOT A VALID DATE", "DUPLICATE NOT ALLOWED", "Ctrl+Home"},
     {CtrlEsc, Esc, Esc, Esc}},
    {"cost item form, a text typed",
     {Enter, 'c', Enter, Ins, 0, 'B', '2'},
     "Cost item",
     {"NOT A NUMBER", "NOT A VALID DATE", "mmddyy", "Ctrl+End"},
     {CtrlEsc, Esc, Esc}},
    {"group form", {Enter, 'g', Enter, Enter, End}, "Group", {"Desc.", "Ctrl+Home"}, {Esc, Esc, Esc}},
    {"group form deleting",
     {Enter, 'g', Enter, Del},
     "Group: delete",
     {"deletes the record"},
     {Esc, Esc, Esc}},
    {"period reset", {Enter, 'r', 'r', Enter}, "Period reset", {"snapshots"}, {Esc, Esc}},
    {"single group window",
     {Enter, 'r', Enter, 's', Enter},
     "Single group report",
     {"Ctrl+Home"},
     {Esc, Esc, Esc}},
    {"printer error box",
     {Enter, Enter, 'r', Enter},
     "Printer error",
     {"R, Enter", "A, Esc, Ctrl+Esc"},
     {'i', Esc, Esc},
     true,
     MAIN_MENU,
     [](CapturePrinter& p) { p.fail_begin = 1; }},
    {"report on the screen",
     {Enter, 'r', Enter, F(3)},
     "Report on the screen",
     {"Shift+F7", "Ctrl+PgDn", "print the report"},
     {Esc, Esc, Esc},
     true},
    {"text to find in a report on the screen",
     {Enter, 'r', Enter, F(3), F(7), 'f', 'u'},
     "Find a text",
     {"finds the next line", "Ctrl+Home"},
     {Esc, Esc, Esc, Esc, Esc},
     true},
    {"stop box", {Enter, CtrlBreak}, "Program Stop", {"Enter, Ctrl+Enter"}, {Enter, Esc}, true},
    {"file in use box",
     {},
     "File In Use",
     {"gives up"},
     {Esc},
     true,
     [](Context& c) { c.screen.file_in_use("FILE IN USE BY ANOTHER PROGRAM (QVGROUP.DAT)"); }},
    {"program halt box",
     {},
     "Program Halt",
     {"any key"},
     {Enter},
     true,
     [](Context& c) { c.screen.halt(14, "DISK FULL"); }},
};

// What the help window shows: the rows inside its border, found by its
// title.
std::string help_shown(const Screen& s, const std::string& title) {
  const std::string heading = " Help: " + title + " ";
  for (int r = 1; r <= kScreenRows; ++r) {
    const std::string row = s.text(r, 1, kScreenCols);
    const std::size_t at = row.find(heading);
    if (at == std::string::npos) continue;
    const std::size_t left = row.find('\xC9'), right = row.rfind('\xBB');
    if (left == std::string::npos || right == std::string::npos || left > at) return "";
    std::string shown;
    for (int i = r + 1; i <= kScreenRows && s.at(i, static_cast<int>(left) + 1).ch != 0xC8; ++i)
      shown += s.text(i, static_cast<int>(left) + 2, static_cast<int>(right - left) - 1) + "\n";
    return shown;
  }
  return "";
}

struct HelpOnF1 : ReportsTest, testing::WithParamInterface<HelpCase> {
  HelpOnF1() {
    group("Fuel", "L");
    item("A1", "Diesel", "Fuel", "L", kTestToday, 0, 0, 0, 0);
    transaction(1, kTestToday, "R1", "A1", "Diesel", "L", 2, 3);
  }
};

TEST_P(HelpOnF1, OpensListsItsKeysAndClosesLeavingTheScreenAsItWas) {
  const HelpCase& c = GetParam();
  if (c.setup) c.setup(t.printer);
  Screen& screen = ctx.screen;
  // A pause lets the table take Ins before the typing that follows it.
  for (int k : c.reach) t.keys.add(k != 0 ? ScriptStep(k) : ScriptStep(std::function<void()>([] {})));

  ScreenBuffer before;
  CursorState cursor;
  std::string shown;
  auto same_as_before = [&](const char* closer) {
    t.keys.add(std::function<void()>([&, closer] {
      EXPECT_EQ(screen.buffer().cells, before.cells) << "closed with " << closer;
      EXPECT_EQ(screen.cursor(), cursor) << "closed with " << closer;
    }));
  };
  t.keys.add(std::function<void()>([&] {
    before = screen.buffer();
    cursor = screen.cursor();
    EXPECT_EQ(help_shown(screen, c.title), "") << "a help is up before F1";
  }));
  // Open, read it page by page, close with Esc; open and close with F1.
  t.keys.add(F(1));
  for (int page = 0; page < 3; ++page) {
    t.keys.add(std::function<void()>([&] {
      const std::string now = help_shown(screen, c.title);
      EXPECT_NE(now, "") << "no help window titled " << c.title;
      shown += now;
    }));
    t.keys.add(PgDn);
  }
  t.keys.add(Esc);
  same_as_before("Esc");
  t.keys.add({F(1), F(1)});
  same_as_before("F1");
  for (int k : c.leave) t.keys.add(k);

  try {
    t.run(c.procedure);
  } catch (const ProgramEnd&) {
    EXPECT_EQ(std::string(c.name), "program halt box") << "ended the program";
  }
  for (const std::string& key : c.box ? kBoxKeys : kWindowKeys)
    EXPECT_NE(shown.find(key), std::string::npos) << key;
  for (const std::string& key : c.lists) EXPECT_NE(shown.find(key), std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, HelpOnF1, testing::ValuesIn(kCases), case_name<HelpCase>);

}  // namespace
