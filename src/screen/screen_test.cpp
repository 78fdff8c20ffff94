/*
 * Drives a Screen with scripted keys and a headless display, checking what it draws, which keys it
 * hands on and how its boxes end. Cells are read in two places: the screen's own buffer holds what
 * was drawn, while display.last holds what the display was last given, so a test of the display
 * needs a key read or a flush first. Checks on an open box are queued as functions among the keys;
 * they run when the box waits for its answer, and a flag set inside them proves that they ran.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/window.h"

#include "support/headless.h"
#include "base/keys.h"
#include "base/program_end.h"

namespace {

// The order of the members matters: screen is built from keys and display, so both must be
// declared before it and outlive it.
struct Rig {
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  Screen screen{keys, display};
};

// The row on which `s` appears on the screen, 0 if nowhere.
int find_row(const ScreenBuffer& buffer, const std::string& s) {
  // Rows and columns count from 1, which leaves 0 free to mean not found. Each row is searched by
  // itself, so a text that runs over from one row to the next is not found.
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string line;
    for (int c = 1; c <= kScreenCols; ++c) line.push_back(static_cast<char>(buffer.at(r, c).ch));
    if (line.find(s) != std::string::npos) return r;
  }
  return 0;
}

TEST(Screen, WriteKeepsColourOnRequestAndLeavesCellsUnderCodeZero) {
  Rig rig;
  rig.screen.paint({3, 1, 1, 80}, 0x1E);
  // The explicit length 4 keeps the string whole; without it the constructor would stop at the
  // code 0 and drop the d. The codes fall on columns 2 to 5, so column 4 keeps both its blank and
  // its colour.
  rig.screen.write(3, 2, std::string("ab\0d", 4), 0x70);
  rig.screen.write(3, 10, "xy");
  EXPECT_EQ(rig.screen.text(3, 1, 6), " ab d ");
  EXPECT_EQ(rig.screen.at(3, 2).attr, 0x70);
  EXPECT_EQ(rig.screen.at(3, 4).attr, 0x1E);  // under the code 0: untouched
  EXPECT_EQ(rig.screen.at(3, 10).attr, 0x1E);
  EXPECT_EQ(rig.screen.text(3, 10, 2), "xy");
}

TEST(Screen, DrawingIsClippedAtTheEdges) {
  Rig rig;
  // Only a and b fit, in columns 79 and 80; the blank two calls later clears them again.
  rig.screen.write(25, 79, "abcd", 0x70);
  rig.screen.write(0, 1, "zz", 0x70);
  // Clipping on the left drops characters instead of shifting the text: u falls on column -1, v on
  // column 0, and w lands on column 1.
  rig.screen.write(1, -1, "uvw", 0x70);
  rig.screen.blank({24, 78, 5, 5});
  // Rows and columns -2 to 1 leave a single cell on the screen, row 1 column 1, which therefore
  // changes from 0x70 to 0x4F.
  rig.screen.paint({-2, -2, 4, 4}, 0x4F);
  rig.screen.scroll({20, 70, 10, 20}, 2);
  EXPECT_EQ(rig.screen.at(1, 1).ch, 'w');
  EXPECT_EQ(rig.screen.at(1, 1).attr, 0x4F);
  // Reading is clipped too: ten cells are asked for from column 78, but the result has only the
  // three up to column 80.
  EXPECT_EQ(rig.screen.text(25, 78, 10), "   ");
}

TEST(Screen, ForcedColourReplacesColoursOfWritePaintAndBlank) {
  Rig rig;
  rig.screen.paint({1, 1, 1, 10}, 0x1E);
  rig.screen.set_forced_colour(0x07);
  rig.screen.write(1, 1, "a", 0x70);
  rig.screen.paint({2, 1, 1, 1}, 0x70);
  // A blank normally keeps the colours it finds, so 0x07 here can come only from the forced
  // colour.
  rig.screen.blank({1, 5, 1, 2});
  rig.screen.drop_forced_colour();
  rig.screen.blank({1, 8, 1, 1});
  EXPECT_EQ(rig.screen.at(1, 1).attr, 0x07);
  EXPECT_EQ(rig.screen.at(2, 1).attr, 0x07);
  EXPECT_EQ(rig.screen.at(1, 5).attr, 0x07);
  EXPECT_EQ(rig.screen.at(1, 8).attr, 0x1E);  // dropped: blank keeps the colour
}

TEST(Screen, BlankBecomesTheCurrentArea) {
  Rig rig;
  rig.screen.write(4, 3, "hello", 0x70);
  // The area covers columns 4 to 6, the "ell" of a word that starts in column 3, so h and o must
  // survive on either side.
  rig.screen.blank({4, 4, 2, 3});
  EXPECT_EQ(rig.screen.text(4, 3, 5), "h   o");
  EXPECT_EQ(rig.screen.at(4, 4).attr, 0x70);
  const Area& a = rig.screen.current_area();
  EXPECT_EQ(a.row, 4);
  EXPECT_EQ(a.col, 4);
  EXPECT_EQ(a.rows, 2);
  EXPECT_EQ(a.cols, 3);
}

TEST(Screen, ScrollMovesRowsAndBlanksTheFreedOnesKeepingTheirColours) {
  // A positive n moves the rows up and a negative one moves them down. A count beyond the area's
  // four rows, such as 9, blanks the whole area.
  struct Case {
    int n;
    std::string rows[4];
  } cases[] = {
      {1, {"BBB", "CCC", "DDD", "   "}},
      {-1, {"   ", "AAA", "BBB", "CCC"}},
      {3, {"DDD", "   ", "   ", "   "}},
      {9, {"   ", "   ", "   ", "   "}},
  };
  for (const Case& c : cases) {
    Rig rig;
    const char* lines[] = {"AAAx", "BBBx", "CCCx", "DDDx"};
    // Every row gets its own colour, 0x10 to 0x13, to show whether colours travel with the text.
    // The fourth character stands in column 13, just right of the three columns scrolled.
    for (int r = 0; r < 4; ++r) rig.screen.write(5 + r, 10, lines[r], 0x10 + r);
    rig.screen.scroll({5, 10, 4, 3}, c.n);
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(rig.screen.text(5 + r, 10, 3), c.rows[r]) << "n=" << c.n << " row " << r;
      EXPECT_EQ(rig.screen.at(5 + r, 13).ch, 'x');  // outside the area
    }
    EXPECT_EQ(rig.display.scrolls, 1);
    // The display is told the count as the caller gave it, even 9 for an area of four rows.
    EXPECT_EQ(rig.display.last_scroll_n, c.n);
    if (c.n == 1) {
      EXPECT_EQ(rig.screen.at(5, 10).attr, 0x11);  // moved with its row
      EXPECT_EQ(rig.screen.at(8, 10).attr, 0x13);  // freed: kept its colour
    }
  }
}

TEST(Screen, ReadKeyShowsTheScreenFirst) {
  Rig rig;
  rig.keys.add({'a'});
  rig.screen.write(1, 1, "z", 0x70);
  rig.screen.show_cursor(3, 4);
  EXPECT_EQ(rig.screen.read_key(), 'a');
  // The write and the cursor change present nothing by themselves; the one presentation comes from
  // read_key.
  EXPECT_EQ(rig.display.presents, 1);
  EXPECT_EQ(rig.display.last.at(1, 1).ch, 'z');
  EXPECT_EQ(rig.display.last_cursor, (CursorState{true, 3, 4}));
}

// The stop box: which keys end the program, which close it, which beep.
TEST(Screen, StopBoxKeys) {
  struct Case {
    std::vector<int> keys;
    bool ends;
    int beeps;
  } cases[] = {
      {{key::Esc}, true, 0},
      {{key::CtrlEsc}, true, 0},
      {{key::Enter}, false, 0},
      {{key::CtrlEnter}, false, 0},
      {{'x', key::Up, key::Enter}, false, 2},
      {{'x', key::Esc}, true, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    for (int k : c.keys) rig.keys.add(k);
    rig.screen.write(12, 30, "under the box", 0x1E);
    rig.screen.show_cursor(2, 2);
    // A copy, not a reference, so that it still holds the cells from before the box when the two
    // are compared below.
    const ScreenBuffer before = rig.screen.buffer();
    bool ended = false;
    try {
      rig.screen.stop("DISK FULL");
    } catch (const ProgramEnd& e) {
      ended = true;
      // Quitting from the stop box is a normal end with status 0, unlike the halt box, which ends
      // with a failure.
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(ended, c.ends) << c.keys.front();
    EXPECT_EQ(rig.display.beeps, c.beeps) << c.keys.front();
    EXPECT_TRUE(rig.keys.empty());
    if (!c.ends) {
      EXPECT_TRUE(rig.screen.buffer().cells == before.cells);
      EXPECT_EQ(rig.screen.cursor(), (CursorState{true, 2, 2}));
    }
  }
}

TEST(Screen, StopBoxShowsTitleMessageInApostrophesAndTheHelpLine) {
  struct Case {
    // A message that is empty or all blanks gets a fixed text without apostrophes. A longer one is
    // cut to 46 characters: of the 49 here, XYZ is lost and the closing apostrophe follows the
    // last M.
    std::string message, shown;
  } cases[] = {
      {"CREATES DUPLICATE KEY", "'CREATES DUPLICATE KEY'"},
      {"", "NO REASON GIVEN"},
      {"      ", "NO REASON GIVEN"},
      {std::string(46, 'M') + "XYZ", "'" + std::string(46, 'M') + "'"},
  };
  for (const Case& c : cases) {
    Rig rig;
    bool seen = false;
    rig.keys.add({std::function<void()>([&] {
                    EXPECT_NE(find_row(rig.display.last, "Program Stop"), 0);
                    EXPECT_NE(find_row(rig.display.last, c.shown), 0) << c.shown;
                    EXPECT_EQ(find_row(rig.display.last, c.shown + "'"), 0);
                    EXPECT_NE(find_row(rig.display.last, "Press Esc to quit program, Enter to continue"), 0);
                    EXPECT_FALSE(rig.display.last_cursor.visible);
                    seen = true;
                  }),
                  key::Enter});
    rig.screen.stop(c.message);
    EXPECT_TRUE(seen);
  }
}

TEST(Screen, CtrlBreakAtAWaitShowsTheStopBoxThenTheWaitGoesOn) {
  Rig rig;
  bool seen = false;
  // Enter answers the stop box and is used up by it, so the interrupted read_key goes on waiting
  // and returns q.
  rig.keys.add({key::CtrlBreak, std::function<void()>([&] {
                  EXPECT_NE(find_row(rig.display.last, "'Ctrl-Break'"), 0);
                  seen = true;
                }),
                key::Enter, 'q'});
  EXPECT_EQ(rig.screen.read_key(), 'q');
  EXPECT_TRUE(seen);
  EXPECT_EQ(find_row(rig.screen.buffer(), "Ctrl-Break"), 0);

  Rig quit;
  quit.keys.add({key::CtrlBreak, key::Esc, 'q'});
  EXPECT_THROW(quit.screen.read_key(), ProgramEnd);
  EXPECT_EQ(quit.keys.read_key(), 'q') << "the box took only its own key";
}

TEST(Screen, PeekKeyNeverHandsOnCtrlBreakOrF1) {
  for (const int k : {key::CtrlBreak, key::F(1)}) {
    Rig rig;
    rig.keys.add({k});
    // 0 is also the answer when no key waits, so a caller that polls cannot tell the two apart;
    // the key stays queued for a read that handles it.
    EXPECT_EQ(rig.screen.peek_key(), 0);
    EXPECT_EQ(rig.keys.read_key(), k) << "still waiting for the next read";
  }
}

// What the mouse did reaches only the screens that ask for it; to the rest
// it is nothing, not even a key that clears the status line's message.
TEST(Screen, TheMouseIsNoKey) {
  Rig rig;
  rig.screen.show_status_line();
  rig.screen.set_status("3 pages printed");
  rig.keys.add({key::Click(3, 4), key::WheelDown, key::Resized, 'a'});
  EXPECT_EQ(rig.screen.read_key(), 'a');
  rig.screen.set_status("posted");
  // read_input hands on the same codes that read_key passed over above, and the message set just
  // before must outlast all three.
  rig.keys.add({key::Click(3, 4), key::WheelUp, key::Resized});
  EXPECT_EQ(rig.screen.read_input(), key::Click(3, 4));
  EXPECT_EQ(rig.screen.read_input(), key::WheelUp);
  EXPECT_EQ(rig.screen.read_input(), key::Resized);
  EXPECT_EQ(rig.screen.status(), "posted");
  // A look at the next key passes over it.
  rig.keys.add({key::WheelDown, key::Click(1, 1), 'b'});
  EXPECT_EQ(rig.screen.peek_key(), 'b');
  EXPECT_EQ(rig.screen.read_key(), 'b');
  // Keys repeated by the screen come before the keyboard's.
  rig.keys.add({'c'});
  rig.screen.repeat_key(key::Down, 2);
  EXPECT_EQ(rig.screen.peek_key(), key::Down);
  EXPECT_EQ(rig.screen.read_key(), key::Down);
  EXPECT_EQ(rig.screen.read_key(), key::Down);
  EXPECT_EQ(rig.screen.read_key(), 'c');
  // The boxes take only keys: a click is not the halt box's "any key".
  rig.keys.add({key::Click(12, 40), key::WheelDown, 'x'});
  EXPECT_THROW(rig.screen.halt(90, "DISK FULL"), ProgramEnd);
  EXPECT_TRUE(rig.keys.empty());
}

// A display of 24 rows shows rows 2 to 25, the status line with them; rows 1
// to 24 while the window in front reaches row 1; and the cursor always.
TEST(Screen, OnADisplayOf24RowsTheWindowInFrontAndTheCursorAreInView) {
  Rig rig;
  rig.display.shown_rows = 24;
  rig.screen.show_status_line();
  EXPECT_EQ(rig.screen.rows(), 24);
  rig.screen.flush();
  EXPECT_EQ(rig.display.first_shown, 2);
  EXPECT_TRUE(rig.display.terminal_row(24).ends_with("F1 Help"));
  {
    // The placement rule puts a window of 22 rows below an area on row 23
    // at row 1.
    rig.screen.set_current_area({23, 1, 1, 10});
    // With the area on row 23 there are 25 - 23 = 2 rows below, too few for 22, but 23 - 1 = 22
    // above, just enough; the window opens on row 23 - 22 = 1.
    Window top(rig.screen, {22, 30, 0x1E, {}, {{1, 1, "top row"}}});
    ASSERT_EQ(top.top(), 1);
    rig.screen.flush();
    EXPECT_EQ(rig.display.first_shown, 1);
    EXPECT_EQ(rig.display.terminal_row(1).substr(static_cast<std::size_t>(top.left() - 1), 7), "top row");
    {
      // One below the area on row 24 opens on row 25.
      rig.screen.set_current_area({24, 1, 1, 10});
      Window bottom(rig.screen, {1, 20, 0x4F, {}, {{1, 1, "bottom row"}}});
      ASSERT_EQ(bottom.top(), 25);
      rig.screen.flush();
      EXPECT_EQ(rig.display.first_shown, 2);
      // With row 2 shown first, screen row 25 is terminal row 25 - 2 + 1 = 24.
      EXPECT_NE(rig.display.terminal_row(24).find("bottom row"), std::string::npos);
      // The cursor on row 1, above the window in front.
      rig.screen.show_cursor(1, 5);
      rig.screen.flush();
      EXPECT_EQ(rig.display.first_shown, 1);
      rig.screen.hide_cursor();
    }
    // The cursor on row 25, below the window in front.
    rig.screen.show_cursor(25, 5);
    rig.screen.flush();
    EXPECT_EQ(rig.display.first_shown, 2);
    rig.screen.hide_cursor();
    rig.screen.flush();
    // With the cursor hidden the window in front decides again, and it starts on row 1.
    EXPECT_EQ(rig.display.first_shown, 1);
  }
  rig.screen.flush();
  EXPECT_EQ(rig.display.first_shown, 2);
  EXPECT_TRUE(rig.display.terminal_row(24).ends_with("F1 Help"));
}

TEST(Screen, HaltShowsTheErrorWaitsForAKeyAndEndsWithAFailure) {
  Rig rig;
  bool seen = false;
  rig.keys.add({std::function<void()>([&] {
                  EXPECT_NE(find_row(rig.display.last, "Program Halt"), 0);
                  EXPECT_NE(find_row(rig.display.last, "Error 90: DISK FULL"), 0);
                  EXPECT_NE(find_row(rig.display.last, "Press any key to end the program"), 0);
                  seen = true;
                }),
                'x', 'y'});
  try {
    rig.screen.halt(90, "DISK FULL");
    // Without this line a halt that returned would not be reported here, since the checks on the
    // exception would simply be skipped.
    FAIL() << "halt returned";
  } catch (const ProgramEnd& e) {
    EXPECT_NE(e.status, 0);
    EXPECT_EQ(e.message, "90: DISK FULL");
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(rig.keys.read_key(), 'y') << "the halt took one key";
}

}  // namespace
