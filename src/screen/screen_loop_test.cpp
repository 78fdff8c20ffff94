#include "screen/screen_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "support/headless.h"

namespace {

// A window of four fields: 1 a sentinel, 2 and 3 text entries, 4 a
// pass-through that ends the loop. What the loop did is written down as it
// happens: "<" a pass begins, ">" an accept ended, "2:E" the routine of
// field 2 with Enter.
struct LoopRig {
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  Screen screen{keys, display};
  Text<4> a, b;
  std::vector<std::string> log;
  Flow on_field_2 = Flow::next;
  int last_field = 0;

  std::string run() {
    WindowSpec spec{6, 20, 0x07};
    spec.fields = {FieldSpec{},
                   {.kind = FieldKind::entry, .row = 2, .col = 2, .var = bind(a), .format = Format::Text(4)},
                   {.kind = FieldKind::entry, .row = 3, .col = 2, .var = bind(b), .format = Format::Text(4)},
                   FieldSpec{}};
    Window window(screen, spec);
    const FieldRoutine note = [&](int field, int key) {
      log.push_back(std::to_string(field) + ":" + name(key));
      if (field == 2) return on_field_2;
      return field == 4 ? Flow::leave : Flow::next;
    };
    run_screen_loop(window, {.routines = {note, note, note, note},
                             .last_field = last_field,
                             .before_accept = [&] { log.push_back("<"); },
                             .after_accept = [&](int) { log.push_back(">"); }});
    std::string out;
    for (const std::string& s : log) out += s + " ";
    return out;
  }
  static std::string name(int key) {
    switch (key) {
      case 0:
        return "none";
      case key::Enter:
        return "E";
      case key::CtrlEnter:
        return "CE";
      default:
        return std::to_string(key);
    }
  }
};

TEST(ScreenLoop, EachPassRunsTheRoutineOfTheFieldCompleted) {
  LoopRig rig;
  rig.keys.add({key::Enter, key::Enter});
  EXPECT_EQ(rig.run(), "< > 1:none < > 2:E < > 3:E < > 4:E ");
  EXPECT_TRUE(rig.keys.empty());
}

TEST(ScreenLoop, CtrlEnterTakesTheScreenAndRunsEveryRoutineToTheLastField) {
  LoopRig rig;
  rig.b = "old";
  rig.keys.add({std::function<void()>([&] {
                  // Typed over field 3 while field 2 is edited.
                  const Area& at = rig.screen.current_area();
                  rig.screen.write(at.row + 1, at.col, "new ");
                }),
                key::CtrlEnter});
  EXPECT_EQ(rig.run(), "< > 1:none < > 2:CE 3:CE 4:CE ");
  EXPECT_EQ(rig.b, "new");
  EXPECT_TRUE(rig.keys.empty());
}

// As in a menu: the range ends below the field completed, so no routine runs.
TEST(ScreenLoop, ACtrlEnterRangeEndingBelowTheFieldRunsNothing) {
  LoopRig rig;
  rig.last_field = 1;
  rig.keys.add({key::CtrlEnter, key::Enter});
  EXPECT_EQ(rig.run(), "< > 1:none < > < > 3:E < > 4:E ");
  EXPECT_TRUE(rig.keys.empty());
}

TEST(ScreenLoop, ARestartDropsTheRestOfTheRange) {
  LoopRig rig;
  rig.on_field_2 = Flow::restart;
  rig.keys.add({key::CtrlEnter, key::Enter});
  // After the restart the accept goes on after field 2, which no routine
  // selected back.
  EXPECT_EQ(rig.run(), "< > 1:none < > 2:CE < > 3:E < > 4:E ");
  EXPECT_TRUE(rig.keys.empty());
}

TEST(ScreenLoop, CtrlEscEndsAtOnceWithoutARoutine) {
  LoopRig rig;
  rig.keys.add({key::CtrlEsc});
  EXPECT_EQ(rig.run(), "< > 1:none < ");
  EXPECT_TRUE(rig.keys.empty());
}

}  // namespace
