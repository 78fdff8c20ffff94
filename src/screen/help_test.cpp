// Help on F1 and the status line, on the headless screen: the help laid out
// in rows, the help window over a window and gone again without a trace,
// and the status line beneath the windows.

#include "screen/help.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "screen/window.h"
#include "support/headless.h"

namespace {

struct Rig {
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  Screen screen{keys, display};

  void check(std::function<void()> f) { keys.add(ScriptStep(std::move(f))); }
  /// Every row of the screen, one line each.
  std::string rows() const {
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) all += screen.text(r, 1, kScreenCols) + "\n";
    return all;
  }
  bool shows(std::string_view s) const { return rows().find(s) != std::string::npos; }
};

std::vector<std::string> texts(const std::vector<HelpRow>& rows) {
  std::vector<std::string> out;
  for (const HelpRow& r : rows) out.push_back(r.text);
  return out;
}

TEST(HelpRows, KeysInAColumnAndWhatTheyDoBrokenAtBlanks) {
  const Help help{"Test",
                  {
                      heading("Keys"),
                      {"Enter", "goes on"},
                      {"Ctrl+Esc", "leaves at once, and nothing is written to the files"},
                      {"Ins, Del, Backspace, Left, Right", "edit the field"},
                      heading("More"),
                      {"F1", "this own line takes the place of the common one"},
                  }};
  const std::vector<HelpRow> rows = help_rows(help, 40);
  const std::vector<std::string> want = {
      "Keys",
      "Enter       goes on",
      "Ctrl+Esc    leaves at once, and nothing",
      "            is written to the files",
      "Ins, Del, Backspace, Left, Right",
      "            edit the field",
      "",
      "More",
      "",
      "On every screen",
      "F1          this own line takes the",
      "            place of the common one",
      "Ctrl+Break  the \"Program Stop\" box: Esc",
      "            there ends the program,",
      "            Enter goes on",
      "Ctrl+J      stands in for Ctrl+Enter",
      "F10         stands in for Ctrl+Esc",
      "Ctrl+C      stands in for Ctrl+Break",
  };
  EXPECT_EQ(texts(rows), want);
  EXPECT_TRUE(rows[0].heading);
  EXPECT_EQ(rows[1].keys, 5);
  EXPECT_EQ(rows[3].keys, 0);
  for (const HelpRow& r : rows) EXPECT_LE(r.text.size(), 40u) << r.text;
}

TEST(HelpRows, OwnLinesTakeThePlaceOfThePatternsAndTheRestComeFirst) {
  const Help pattern{"Table", {heading("In the table"), {"Enter", "changes"}, {"Esc", "leaves"}}};
  const Help own{"Groups", {{"Esc", "leaves the groups"}, {"Del", "deletes a group"}}};
  const Help help = layered(pattern, own);
  EXPECT_EQ(help.name, "Groups");
  ASSERT_EQ(help.lines.size(), 4u);
  EXPECT_EQ(help.lines[0].keys, "Del");
  EXPECT_EQ(help.lines[1].keys, "In the table");
  EXPECT_EQ(help.lines[2].does, "changes");
  EXPECT_EQ(help.lines[3].does, "leaves the groups");
}

WindowSpec window(int rows, int cols, Attr attr, Help help) {
  WindowSpec w{rows, cols, attr};
  w.fields = {FieldSpec{}, FieldSpec{.kind = FieldKind::pause}};
  w.help = std::move(help);
  return w;
}

// F1 while a window waits: the help of the newest window that has one, over
// everything; Esc or F1 take it away and every cell, the cursor and the
// last key are as before. The accept never sees F1: the key after the help
// completes the pause.
TEST(HelpWindow, ComesAndGoesWithoutATraceAndTheAcceptNeverSeesF1) {
  for (const int closer : {key::Esc, key::F(1)}) {
    Rig rig;
    rig.screen.write(25, 1, std::string(80, 'z'), 0x1E);
    Window under(rig.screen, window(10, 40, 0x1E, {"Under", {{"Enter", "what the window under does"}}}));
    rig.screen.write(3, 3, "before", 0x4F);
    rig.screen.show_cursor(3, 9);
    Window top(rig.screen, window(5, 20, 0x2F, {}));  // no help of its own
    rig.screen.show_cursor(12, 7);
    top.accept();
    rig.screen.set_last_key(key::Down);

    ScreenBuffer before;
    CursorState cursor;
    rig.check([&] {
      before = rig.screen.buffer();
      cursor = rig.screen.cursor();
    });
    rig.keys.add(key::F(1));
    rig.check([&] {
      EXPECT_TRUE(rig.shows("Help: Under"));
      EXPECT_TRUE(rig.shows("what the window under does"));
      EXPECT_TRUE(rig.shows("Ctrl+Break"));
      EXPECT_TRUE(rig.shows("Esc or F1 closes"));
      EXPECT_FALSE(rig.screen.cursor().visible);
    });
    rig.keys.add(closer);
    rig.check([&] {
      EXPECT_EQ(rig.screen.buffer().cells, before.cells);
      EXPECT_EQ(rig.screen.cursor(), cursor);
      EXPECT_EQ(rig.screen.last_key(), key::Down);
    });
    rig.keys.add('x');
    rig.keys.run([&] { EXPECT_EQ(top.accept(), 2); });
    EXPECT_EQ(rig.screen.last_key(), 'x');
    EXPECT_EQ(rig.display.beeps, 0);
  }
}

// A help longer than the window scrolls inside it: 20 rows at a time, the
// foot line says which; keys that do not move it beep. Its rows never go
// below row 24.
TEST(HelpWindow, ALongHelpScrolls) {
  Help help{"Long", {}};
  for (int i = 1; i <= 40; ++i) help.lines.push_back({"K" + std::to_string(i), "line " + std::to_string(i)});
  const int total = 40 + 8;  // with the common lines and their heading
  Rig rig;
  auto at = [&](int first) {
    rig.check([&, first] {
      const std::string where =
          std::to_string(first) + "-" + std::to_string(first + 19) + " of " + std::to_string(total);
      EXPECT_TRUE(rig.shows(where)) << where << "\n" << rig.rows();
      EXPECT_TRUE(rig.shows("line " + std::to_string(first) + " ")) << first;
      EXPECT_EQ(rig.screen.text(25, 1, 80), std::string(80, ' '));
    });
  };
  at(1);
  rig.keys.add(key::PgDn);
  at(21);
  rig.keys.add(key::Down);
  at(22);
  rig.keys.add(key::End);
  at(total - 19);
  rig.keys.add({key::PgDn, key::Up});
  at(total - 20);
  rig.keys.add({key::Home, key::Up});
  at(1);
  rig.keys.add({key::WheelDown, key::WheelDown});
  at(7);
  rig.keys.add({key::WheelUp, key::Click(10, 10), key::Resized});
  at(4);
  rig.keys.add({'x', key::Enter, key::Esc});
  rig.keys.run([&] { EXPECT_FALSE(rig.screen.show_help(help)); });
  EXPECT_EQ(rig.display.beeps, 2);
  std::string blank_screen;
  for (int r = 1; r <= kScreenRows; ++r) blank_screen += std::string(kScreenCols, ' ') + "\n";
  EXPECT_EQ(rig.rows(), blank_screen);
}

// Ctrl+Break in the help takes it away, and the stop box it asks for comes
// up as at any other wait.
TEST(HelpWindow, CtrlBreakClosesItForTheStopBox) {
  Rig rig;
  Window w(rig.screen, window(5, 20, 0x2F, {"W", {{"Enter", "goes on"}}}));
  w.accept();
  rig.keys.add({key::F(1), key::CtrlBreak});
  rig.check([&] {
    EXPECT_TRUE(rig.shows("Program Stop"));
    EXPECT_FALSE(rig.shows("Help: W"));
  });
  rig.keys.add({key::Enter, key::Enter});
  rig.keys.run([&] { EXPECT_EQ(w.accept(), 2); });
}

// ---------------------------------------------------------------------------
// The status line.

std::string status_row(const Screen& screen) { return screen.text(25, 1, 80); }
std::string line(std::string_view message) {
  std::string s(message);
  s.resize(73, ' ');
  return s + "F1 Help";
}

TEST(StatusLine, F1HelpAtItsRightEndAndAMessageUntilTheNextKey) {
  Rig rig;
  rig.screen.write(25, 1, std::string(80, 'z'), 0x1E);
  rig.screen.set_status("before the line is on");
  EXPECT_EQ(status_row(rig.screen), std::string(80, 'z'));  // off until the program turns it on
  rig.screen.show_status_line();
  EXPECT_EQ(status_row(rig.screen), line("before the line is on"));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(rig.screen.at(25, c).attr, 0x07) << c;

  rig.screen.set_status(std::string(100, 'm'));
  EXPECT_EQ(status_row(rig.screen), line(std::string(72, 'm')));
  rig.screen.set_status("3 pages printed to QVPRINT.TXT");
  // F1 and its help leave the message; the next key takes it away.
  rig.keys.add({key::F(1), key::Esc});
  rig.check([&] { EXPECT_EQ(status_row(rig.screen), line("3 pages printed to QVPRINT.TXT")); });
  rig.keys.add(key::Down);
  rig.check([&] { EXPECT_EQ(status_row(rig.screen), line("")); });
  rig.keys.add(key::Enter);
  rig.keys.run([&] {
    EXPECT_EQ(rig.screen.read_key(), key::Down);
    EXPECT_EQ(rig.screen.read_key(), key::Enter);
  });
}

// A window over row 25 hides the status line where it covers it; when the
// last window over a cell closes, the cell shows the status line as it
// stands then, though the message changed while it was covered.
TEST(StatusLine, HiddenUnderAWindowThatCoversItAndBackAsItStands) {
  Rig rig;
  rig.screen.show_status_line();
  rig.screen.set_status("Period reset: 12 items");
  rig.screen.set_current_area({15, 1, 1, 60});  // the next window opens at row 16, column 61
  {
    Window wide(rig.screen, window(10, 20, 0x4E, {}));
    EXPECT_EQ(wide.top(), 16);
    EXPECT_EQ(wide.left(), 61);
    EXPECT_EQ(status_row(rig.screen), line("Period reset: 12 items").substr(0, 60) + std::string(20, ' '));
    rig.screen.set_current_area({20, 1, 1, 65});
    {
      Window inner(rig.screen, window(5, 10, 0x2F, {}));
      rig.screen.set_status("2 transactions posted, 1 left in the journal");
      EXPECT_EQ(status_row(rig.screen).substr(0, 60),
                line("2 transactions posted, 1 left in the journal").substr(0, 60));
      EXPECT_EQ(rig.screen.at(25, 66).attr, 0x2F);
    }
    // Back to the wide window's cells, not to the status line.
    EXPECT_EQ(rig.screen.at(25, 66).attr, 0x4E);
    rig.screen.set_status("");
  }
  EXPECT_EQ(status_row(rig.screen), line(""));
}

}  // namespace
