#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "support/headless.h"
#include "screen/screen.h"

namespace {

// The stop box for "DISK FULL": 7 rows by 52 columns centred on the screen,
// white on red, a double-line box with the title in its top line and each
// text line centred with a blank line around it.
TEST(ScreenBox, StopBoxIsACentredDoubleLineBox) {
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  Screen screen{keys, display};
  constexpr int top = 10, left = 15, rows = 7, cols = 52;
  constexpr Attr box = on(white, red);
  bool seen = false;
  keys.add({std::function<void()>([&] {
              const auto row = [&](int r) { return screen.text(top + r - 1, left, cols); };
              EXPECT_EQ(row(1), "\xC9" + std::string(18, '\xCD') + " Program Stop " +
                                    std::string(18, '\xCD') + "\xBB");
              EXPECT_EQ(row(2), "\xBA" + std::string(50, ' ') + "\xBA");
              EXPECT_EQ(row(3),
                        "\xBA" + std::string(19, ' ') + "'DISK FULL'" + std::string(20, ' ') + "\xBA");
              EXPECT_EQ(row(5), "\xBA   Press Esc to quit program, Enter to continue   \xBA");
              EXPECT_EQ(row(6), row(2));
              EXPECT_EQ(row(7), "\xC8" + std::string(50, '\xCD') + "\xBC");
              for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                  ASSERT_EQ(screen.at(top + r, left + c).attr, box) << r << "," << c;
              EXPECT_EQ(screen.text(top - 1, left, cols), std::string(cols, ' '));
              seen = true;
            }),
            key::Enter});
  screen.stop("DISK FULL");
  EXPECT_TRUE(seen);
}

// The "File In Use" box asks: Enter or Ctrl+Enter try again, Esc or
// Ctrl+Esc give up, other keys beep and it goes on asking; it gives back
// what it covered, on the display too.
TEST(ScreenBox, FileInUseBoxTriesAgainOrGivesUp) {
  struct Case {
    std::vector<int> keys;
    bool again;
    int beeps;
  };
  const Case cases[] = {
      {{key::Enter}, true, 0},  {{key::CtrlEnter}, true, 0}, {{key::Esc}, false, 0},
      {{key::CtrlEsc}, false, 0}, {{'x', key::Down, key::Enter}, true, 2},
  };
  for (const Case& c : cases) {
    ScriptedKeyboard keys;
    HeadlessDisplay display;
    Screen screen{keys, display};
    screen.write(12, 1, std::string(80, 'q'));
    keys.add(std::function<void()>([&] {
      EXPECT_EQ(screen.text(10, 14, 54),
                "\xC9" + std::string(19, '\xCD') + " File In Use " + std::string(20, '\xCD') + "\xBB");
      EXPECT_NE(screen.text(12, 1, 80).find("'FILE IN USE BY ANOTHER PROGRAM (QVGROUP.DAT)'"), std::string::npos);
      EXPECT_NE(screen.text(14, 1, 80).find("Press Enter to try again, Esc to give up"), std::string::npos);
    }));
    for (int k : c.keys) keys.add(k);
    keys.run([&] { EXPECT_EQ(screen.file_in_use("FILE IN USE BY ANOTHER PROGRAM (QVGROUP.DAT)"), c.again); });
    EXPECT_EQ(display.beeps, c.beeps);
    EXPECT_EQ(screen.text(12, 1, 80), std::string(80, 'q'));
    // Already on the display: what follows may wait a while for the lock.
    EXPECT_EQ(display.last.at(12, 40).ch, 'q');
  }
}

}  // namespace

namespace {

// A reason longer than the box's line: cut in the box, whole on the status
// line beneath it until the key that answers; a short one is the box's
// alone.
TEST(ScreenBox, AReasonTooLongForTheBoxIsWholeOnTheStatusLine) {
  const std::string long_reason =
      "DISK READ OR WRITE FAILED (QVMASTER.DAT: database or disk is full while writing)";
  struct Case {
    const char* what;
    std::function<void(Screen&, const std::string&)> box;
    std::string reason;
    std::string status;  // the status line's message while the box is up
  };
  const Case cases[] = {
      {"stop box, long", [](Screen& s, const std::string& r) { s.stop(r); }, long_reason, long_reason},
      {"stop box, short", [](Screen& s, const std::string& r) { s.stop(r); }, "DISK FULL", ""},
      {"file in use box, long", [](Screen& s, const std::string& r) { s.file_in_use(r); }, long_reason, long_reason},
      {"halt box, long",
       [](Screen& s, const std::string& r) {
         try {
           s.halt(91, r + " and a little more to say about it");
         } catch (const ProgramEnd&) {
         }
       },
       long_reason, "Error 91: " + long_reason + " and a little more to say about it"},
      {"halt box, short",
       [](Screen& s, const std::string& r) {
         try {
           s.halt(90, r);
         } catch (const ProgramEnd&) {
         }
       },
       "DISK FULL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedKeyboard keys;
    HeadlessDisplay display;
    Screen screen{keys, display};
    screen.show_status_line();
    keys.add({std::function<void()>([&] {
                const std::string shown = c.status.substr(0, 72);
                EXPECT_EQ(screen.text(25, 1, 72), shown + std::string(72 - shown.size(), ' '));
              }),
              key::Enter});
    keys.run([&] { c.box(screen, c.reason); });
    EXPECT_EQ(screen.text(25, 1, 72), std::string(72, ' '));  // the answer took it away
  }
}

}  // namespace
