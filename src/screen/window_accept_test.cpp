/*
 * Plays scripted keys and mouse events into a window's accepts and checks which field ends them,
 * the last key, the stored values, the colours and the cursor. A test builds a window on a rig,
 * usually lets a first accept complete a pass-through so that the field of interest is due next,
 * then queues keys and accepts again. Checks queued between keys run in the middle of an accept,
 * while the field is still being edited. Script, display and window live through successive
 * accepts, so the order of queuing and accepting matters. Most of the behaviour is laid out in
 * tables whose rows run on a fresh rig.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/headless.h"
#include "base/date.h"
#include "base/keys.h"
#include "base/text.h"
#include "screen/window.h"

namespace {

// The screen is built from the keyboard and the display, and members are initialised in the order
// they are declared, so both must stay above it.
struct Rig {
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  Screen screen{keys, display};

  // Queues codes behind whatever the script still holds. Nothing is processed until an accept
  // reads them, and codes one accept leaves over go to the next.
  void press(const std::vector<int>& codes) {
    for (int c : codes) keys.add(c);
  }
  // Puts a callback into the same queue as the keys, so it runs when the script gets that far:
  // after the field has handled the key before it and while it waits for the one after. Callbacks
  // capture locals by reference, which must therefore outlive the accept that runs them.
  void check(std::function<void()> f) { keys.add(ScriptStep(std::move(f))); }
};

// A default field completes without reading a key. As field 1 it gives the later fields something
// to go back onto, so going back shows up as an accept that returns 1.
FieldSpec pass_through() { return FieldSpec{}; }
FieldSpec pause() { return FieldSpec{.kind = FieldKind::pause}; }
template <std::size_t N>
FieldSpec text_entry(int row, Text<N>& var) {
  // The field is as wide as the variable, and the variable is bound, not copied: tests read the
  // result from it after the accept, so it must outlive the window. The fixed colour keeps the
  // field from taking its normal colour from the screen cells.
  return FieldSpec{.kind = FieldKind::entry, .row = row, .col = 5, .var = bind(var),
                   .format = Format::Text(static_cast<int>(N)), .attr = 0x1E};
}

// ---------------------------------------------------------------------------
// Which field an accept starts on, going back, pass-throughs.

TEST(Accept, PassThroughCompletesAtOnceKeepingTheLastKeyOfTheWindowBefore) {
  Rig rig;
  WindowSpec spec{10, 40, 0x07};
  spec.fields = {pass_through(), pass_through()};
  Window w(rig.screen, spec);
  rig.screen.set_last_key(key::Esc);  // as a window closed by Esc leaves it
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(rig.screen.last_key(), key::Esc);
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(w.field(), 2);
  // The field due would be 2 + 1 = 3, which is held to the count of 2.
  EXPECT_EQ(w.accept(), 2);  // past the last field: the last field again
  EXPECT_EQ(rig.display.presents, 0);  // no key was read
}

TEST(Accept, StartsOnTheSelectedFieldElseAfterTheLastCompleted) {
  Rig rig;
  Text<4> a, b, c;
  WindowSpec spec{10, 40, 0x07};
  spec.fields = {pass_through(), text_entry(2, a), text_entry(3, b), text_entry(4, c)};
  Window w(rig.screen, spec);
  // Three keys for four accepts: the pass-through takes none, field 2 takes Enter, and field 4
  // takes Down and then Enter.
  rig.press({key::Enter, key::Down, key::Enter});
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(w.accept(), 2);
  // Jumps over field 3. The selection counts for one accept; the one after it goes by the last
  // field completed, 4 + 1 held to 4, and so edits field 4 again.
  w.select(4);
  EXPECT_EQ(w.accept(), 4);
  EXPECT_EQ(rig.screen.last_key(), key::Down);
  EXPECT_EQ(w.accept(), 4);
  EXPECT_EQ(rig.screen.last_key(), key::Enter);
}

// Going back follows the fields entered: the field a routine jumped over is
// skipped, and backing onto a pass-through completes it with the key.
TEST(Accept, GoingBackVisitsOnlyFieldsEnteredAndCompletesAPassThrough) {
  // Both keys must behave alike here. The texts are not changed before the key, since Esc on a
  // changed text would restore it and stay in the field.
  struct Case {
    int back_key;
  } cases[] = {{key::Esc}, {key::Up}};
  for (const Case& c : cases) {
    Rig rig;
    Text<4> a("a"), b("b"), d("d");
    WindowSpec spec{10, 40, 0x07};
    spec.fields = {pass_through(), text_entry(2, a), pass_through(), text_entry(4, b), text_entry(5, d)};
    Window w(rig.screen, spec);
    EXPECT_EQ(w.accept(), 1);
    rig.press({key::Enter});
    EXPECT_EQ(w.accept(), 2);
    w.select(4);  // a routine jumps over field 3
    rig.press({key::Enter});
    EXPECT_EQ(w.accept(), 4);
    // On field 5, back twice: to 4, then to 2 (not 3), then onto 1.
    rig.press({c.back_key});
    // Field 4 is on window row 4, and window row 1 is the screen row top(), hence top() + 3. By
    // now the fields entered are 1, 2 and 4, field 5 having been dropped on the way back.
    rig.check([&] { EXPECT_EQ(rig.screen.current_area().row, w.top() + 3); });
    rig.press({c.back_key});
    rig.check([&] { EXPECT_EQ(rig.screen.current_area().row, w.top() + 1); });
    // The third key leaves field 2 for field 1, which reads nothing and completes with this same
    // key. All three moves back happen inside the one accept that began on field 5.
    rig.press({c.back_key});
    EXPECT_EQ(w.accept(), 1);
    EXPECT_EQ(rig.screen.last_key(), c.back_key);
    EXPECT_TRUE(rig.keys.empty());
    // Forward again: field 2 is due and the list starts over from field 1.
    rig.press({key::Enter});
    EXPECT_EQ(w.accept(), 2);
    // Field 3 was jumped over before, but now it is simply the one after the last completed. Going
    // back has already dropped the old entries for 4 and 5.
    EXPECT_EQ(w.accept(), 3);  // the pass-through after field 2
  }
}

TEST(Accept, BackingOntoAPassThroughInTheMiddleCompletesIt) {
  Rig rig;
  Text<4> a, b;
  WindowSpec spec{10, 40, 0x07};
  spec.fields = {pass_through(), text_entry(2, a), pass_through(), text_entry(4, b)};
  Window w(rig.screen, spec);
  // Starting on field 3 leaves 1 and 2 out of the fields entered, so the list is 3, then 3 and 4,
  // and going back from 4 can reach nothing but 3.
  w.select(3);
  EXPECT_EQ(w.accept(), 3);
  rig.press({key::Esc});
  EXPECT_EQ(w.accept(), 3);  // back from 4 onto the look-up trigger at 3
  EXPECT_EQ(rig.screen.last_key(), key::Esc);
}

TEST(Accept, PauseCompletesWithAnyKeyButEscAndUpGoBack) {
  // Field 1 in a row means the key went back onto the pass-through, which completes with it. The
  // last key is therefore the key pressed whether the pause completed or went back.
  struct Case {
    int key;
    int field;
  } cases[] = {{key::Enter, 2}, {'x', 2}, {key::F(2), 2}, {key::Esc, 1}, {key::Up, 1}, {key::CtrlEsc, 2}};
  for (const Case& c : cases) {
    Rig rig;
    WindowSpec spec{10, 40, 0x07};
    spec.fields = {pass_through(), pause()};
    Window w(rig.screen, spec);
    w.accept();
    rig.screen.alert(key::CtrlEsc);
    rig.press({c.key});
    EXPECT_EQ(w.accept(), c.field) << c.key;
    EXPECT_EQ(rig.screen.last_key(), c.key);
  }
}

TEST(Accept, GoingBackFromTheOnlyFieldEnteredCompletesIt) {
  Rig rig;
  WindowSpec spec{10, 40, 0x07};
  spec.fields = {pause()};
  Window w(rig.screen, spec);
  // With a single field entered there is none to return to, so Esc completes the pause itself and
  // is recorded like a completing key.
  rig.press({key::Esc});
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(rig.screen.last_key(), key::Esc);
}

// ---------------------------------------------------------------------------
// Entry fields: the editing keys themselves are the line editor's
// (line_editor_test.cpp); here, how an accept edits and stores the field.

struct EditCase {
  const char* name;
  std::string initial;
  std::vector<int> keys;
  std::string stored;  // the variable afterwards, trailing blanks dropped
  int beeps = 0;
  // The rows are filled by position, so these flags must keep their order: "0, false, false, true"
  // means no beeps, insert off, upper off, left-justify on.
  bool insert = false, upper = false, left_justify = false;
  int field = 2;  // 1 when the keys go back
  int last_key = key::Enter;
};

TEST(EntryField, EditingKeys) {
  using namespace key;
  // Editing starts on the first cell. Without insert, Z on "abc" replaces the a and gives "Zbc";
  // with insert, X and Y push the text along to "XYabc". In the unchanged upper case row the text
  // is never stored, because a field is written back only after an edit, so the variable keeps its
  // small letters although the field shows capitals. Ctrl+Esc is alerted and so completes the
  // field without passing through the line editor.
  const EditCase cases[] = {
      {"insert mode as the field starts it", "abc", {'X', 'Y', Enter}, "XYabc", 0, true},
      {"Down completes like Enter", "abc", {'Z', Down}, "Zbc", 0, false, false, false, 2, Down},
      {"upper case shows and types capitals", "abc", {End, 'd', Enter}, "ABCD", 0, false, true},
      {"upper case, unchanged: the variable is left alone", "abc", {Enter}, "abc", 0, false, true},
      {"left-justified", "", {' ', ' ', 'a', Enter}, "a", 0, false, false, true},
      {"not left-justified keeps leading blanks", "", {' ', ' ', 'a', Enter}, "  a"},
      {"Esc on a changed text restores it and stays", "abc", {'X', Esc, Enter}, "abc"},
      {"Esc, then Esc goes back", "abc", {'X', Esc, Esc}, "abc", 0, false, false, false, 1, Esc},
      {"Up restores and goes back", "abc", {'X', Up}, "abc", 0, false, false, false, 1, Up},
      {"an alerted key stores the text", "abc", {'X', CtrlEsc}, "Xbc", 0, false, false, false, 2, CtrlEsc},
  };
  for (const EditCase& c : cases) {
    Rig rig;
    // Ten cells leave room for the inserted and appended characters.
    Text<10> var(c.initial);
    FieldSpec field = text_entry(3, var);
    field.insert = c.insert;
    field.upper = c.upper;
    field.left_justify = c.left_justify;
    WindowSpec spec{10, 40, 0x07};
    spec.fields = {pass_through(), field};
    Window w(rig.screen, spec);
    // Completes the pass-through, so the scripted keys go to field 2 and going back has a field to
    // land on.
    w.accept();
    rig.screen.alert(key::CtrlEsc);
    rig.press(c.keys);
    EXPECT_EQ(w.accept(), c.field) << c.name;
    EXPECT_EQ(rig.screen.last_key(), c.last_key) << c.name;
    EXPECT_EQ(std::string(var.trimmed()), c.stored) << c.name;
    EXPECT_EQ(rig.display.beeps, c.beeps) << c.name;
    // An empty script proves that the accept ended on the row's last key and not on an earlier
    // one.
    EXPECT_TRUE(rig.keys.empty()) << c.name;
  }
}

// A number or date field as the forms have them: its text read back when it
// is completed, or refused (the text stays as typed, the cursor on it, the
// message line saying why); a printable character typed first starts a new
// text, any other key first edits the shown one.
struct ReadBackCase {
  const char* name;
  Format format;
  double initial;  // the variable before: a figure, an entry number or a day number
  std::vector<int> keys;
  std::optional<double> stored;  // none: refused, the variable keeps `initial`
  const char* shown = "";        // refused: the text left in the field, trailing blanks dropped
  int beeps = 0;                 // before the refusal's own
  // Compared in the rows that store a value or go back. A refused row ends with the Ctrl+Esc added
  // for it, so there this names the key that was refused.
  int last_key = key::Enter;
  int cursor = -1;               // refused: where the cursor stays; -1 after the text
};

// The day number of month/day/year.
double day(int month, int dom, int year) { return day_number(year, month, dom); }

TEST(EntryField, NumbersAndDatesReadBackOrAreRefused) {
  using namespace key;
  // One format for each of the three ways to read a text back: a figure, a whole entry number and
  // a date.
  const Format quantity = Format::Dec12(), entry = Format::Num4(), date = Format::Date8();
  const double jan2 = day(1, 2, 2027);  // shown as " 1/02/27"
  // End first on "       0.00 " puts the 5 in the last cell, where a minus would stand, so the
  // text reads 0.005. Home first with insert pushes that blank off the end: the 2 goes in, giving
  // "2       0.00", and the 5 is refused with a beep because the last cell is now taken; Enter
  // then refuses the text too. In the date field, Home and eight characters overwrite " 1/02/27"
  // cell by cell, slashes falling on slashes. 1e9 is beyond a 16-bit number and is stored as
  // 32767.
  const ReadBackCase cases[] = {
      // Figures, in an insert mode field showing "       0.00 ".
      {"a figure typed over the shown zero", quantity, 0, {'2', '5', Enter}, 25},
      {"decimals and a sign behind", quantity, 0, {'2', '.', '5', '0', '-', Enter}, -2.5},
      {"a sign in front", quantity, 0, {'-', '3', Enter}, -3},
      {"keypad minus", quantity, 0, {KpMinus, '3', Enter}, -3},
      {"an exponent", quantity, 0, {'1', 'e', '3', Enter}, 1000},
      {"over a figure that is not zero", quantity, 7.5, {'8', Enter}, 8},
      {"a letter is refused, and the digit after it still starts anew", quantity, 7.5, {'x', '4', '2', Enter},
       42, "", 1},
      {"keypad plus is no number character either", quantity, 7.5, {KpPlus, '3', Enter}, 3, "", 1},
      {"Esc puts the value back, and the next character starts anew again", quantity, 7.5,
       {'9', Esc, '4', Enter}, 4},
      {"unchanged, the stored value is left unrounded", quantity, 2.675, {Enter}, 2.675},
      {"Ctrl+Home first, then typed", quantity, 2.675, {CtrlHome, '1', '2', '.', '5', Enter}, 12.5},
      {"End first: typed after the shown value", quantity, 0, {End, '5', Enter}, 0.005},
      {"Home first: the sign position taken refuses inserting", quantity, -1, {Home, '5', Enter}, -1, "", 1},
      {"blanked holds 0", quantity, 7, {CtrlHome, Enter}, 0},
      {"two points", quantity, 0, {'1', '2', '.', '5', '.', '3', Enter}, std::nullopt, "12.5.3"},
      {"Home first: typed into the shown value", quantity, 0, {Home, '2', '5', Enter}, std::nullopt, "2       0.00",
       1, Enter, 1},
      {"a sign alone", quantity, 0, {'-', '-', Enter}, std::nullopt, "--"},
      {"an exponent without digits", quantity, 0, {'1', 'e', Enter}, std::nullopt, "1e"},
      {"refused on Down", quantity, 0, {'1', '.', '.', Down}, std::nullopt, "1..", 0, Down},
      {"refused on Ctrl+Enter", quantity, 0, {'1', '.', '.', CtrlEnter}, std::nullopt, "1..", 0, CtrlEnter},
      {"Up puts the value back and goes back, storing nothing", quantity, 7, {'1', '.', '.', Up}, 7, "", 0, Up},
      // Entry numbers, in an insert mode field showing "   8".
      {"an entry number typed over the shown one", entry, 8, {'9', Enter}, 9},
      {"Home first: the shown number refuses inserting", entry, 8, {Home, '9', Enter}, 8, "", 1},
      {"a number past what the field holds is its highest", entry, 8, {'1', 'e', '9', Enter}, 32767},
      {"no entry number", entry, 8, {'1', '.', '.', Enter}, std::nullopt, "1.."},
      // Dates, in an overwrite field showing " 1/02/27".
      {"with slashes", date, jan2, {'1', '2', '/', '2', '8', '/', '2', '6', Enter}, day(12, 28, 2026)},
      {"with dashes", date, jan2, {'1', '2', '-', '2', '8', '-', '2', '6', Enter}, day(12, 28, 2026)},
      {"with points", date, jan2, {'1', '2', '.', '2', '8', '.', '2', '6', Enter}, day(12, 28, 2026)},
      {"m/d/yy", date, jan2, {'3', '/', '5', '/', '2', '7', Enter}, day(3, 5, 2027)},
      {"mmddyy", date, jan2, {'1', '2', '2', '8', '2', '6', Enter}, day(12, 28, 2026)},
      {"mmddyyyy", date, jan2, {'0', '1', '0', '5', '1', '9', '9', '0', Enter}, day(1, 5, 1990)},
      {"49 is 2049", date, jan2, {'1', '/', '1', '/', '4', '9', Enter}, day(1, 1, 2049)},
      {"50 is 1950", date, jan2, {'1', '/', '1', '/', '5', '0', Enter}, day(1, 1, 1950)},
      {"Right first: a digit of the shown date overwritten", date, jan2, {Right, '2', Enter}, day(2, 2, 2027)},
      {"unchanged", date, jan2, {Enter}, jan2},
      {"blanked holds no date", date, jan2, {CtrlHome, Enter}, 0},
      {"the empty date as shown", date, 0, {Enter}, 0},
      {"no such day", date, jan2, {'2', '/', '3', '0', '/', '2', '6', Enter}, std::nullopt, "2/30/26"},
      {"no such month", date, jan2, {'1', '3', '/', '0', '1', '/', '2', '6', Enter}, std::nullopt, "13/01/26"},
      {"no year", date, jan2, {'1', '2', '/', '2', '8', Enter}, std::nullopt, "12/28"},
      {"two separators of two kinds", date, jan2, {'1', '-', '2', '/', '2', '7', Enter}, std::nullopt, "1-2/27"},
      {"Home first: typed over the shown date, slashes over its slashes", date, jan2,
       {Home, '1', '2', '/', '2', '8', '/', '2', '6', Enter}, day(12, 28, 2026)},
      {"digits only, but not six or eight", date, jan2, {'1', '2', '2', '8', '2', Enter}, std::nullopt, "12282"},
  };
  for (const ReadBackCase& c : cases) {
    Rig rig;
    double figure = c.initial;
    std::int16_t number = static_cast<std::int16_t>(c.initial);
    Date when = static_cast<Date>(c.initial);
    FieldSpec field{.kind = FieldKind::entry, .row = 2, .col = 3, .format = c.format, .insert = true};
    // The format decides which of the three variables the field edits; the other two are never
    // bound.
    if (c.format.kind == FormatKind::num4) {
      field.var = bind(number);
    } else if (c.format.kind == FormatKind::date8) {
      field.var = bind(when);
      // In overwrite mode a digit typed after Right replaces one cell and leaves the slashes in
      // place: " 1/02/27" becomes " 2/02/27".
      field.insert = false;
    } else {
      field.var = bind(figure);
    }
    // Reads the variable that was bound, as a double, so that one comparison serves all three
    // types.
    auto value = [&]() -> double {
      if (c.format.kind == FormatKind::num4) return number;
      if (c.format.kind == FormatKind::date8) return when;
      return figure;
    };
    std::string said;
    WindowSpec spec{10, 40, 0x07};
    spec.fields = {pass_through(), field};
    // Stays empty unless a text is refused, so it also shows that no message was given for texts
    // that were accepted.
    spec.message_line = [&](Window&, std::string_view text) { said = text; };
    Window w(rig.screen, spec);
    w.accept();
    rig.screen.alert(key::CtrlEsc);
    // Alerting Ctrl+Enter shows that an alerted key is held up by a bad text as well; of the
    // alerted keys, Ctrl+Esc alone gets past it.
    rig.screen.alert(key::CtrlEnter);
    rig.press(c.keys);
    const int width = c.format.width;
    if (c.stored) {
      // Up is the one key in these rows that goes back, landing on the pass-through, field 1.
      EXPECT_EQ(w.accept(), c.last_key == Up ? 1 : 2) << c.name;
      // An exact comparison: the unchanged 2.675 would fail it if the two-decimal text on show
      // were read back into the variable.
      EXPECT_EQ(value(), *c.stored) << c.name;
      EXPECT_EQ(said, "") << c.name;
    } else {
      // The field stays on its text, which is not stored; Ctrl+Esc then
      // leaves, keeping the variable as it was.
      rig.check([&] {
        // Trims the right end only, because blanks inside the text count, as in "2       0.00".
        EXPECT_EQ(trim_right(w.text(2, 3, width)), c.shown) << c.name;
        EXPECT_EQ(said, c.format.kind == FormatKind::date8 ? "NOT A VALID DATE" : "NOT A NUMBER") << c.name;
        // Without a cursor given, it stands just after what was typed: 6 cells in for "12.5.3".
        // The row typed after Home gives 1, the cell after its inserted 2.
        const int at = c.cursor >= 0 ? c.cursor : static_cast<int>(std::string_view(c.shown).size());
        // The field is at window row 2, column 3, so its first cell is at top() + 1, left() + 2 on
        // the screen.
        EXPECT_EQ(rig.screen.cursor(), (CursorState{true, w.top() + 1, w.left() + 2 + at})) << c.name;
        // The refusal adds one beep to those of the typing. The row that inserts into the shown
        // value has one for the refused 5 and one for Enter, two in all.
        EXPECT_EQ(rig.display.beeps, c.beeps + 1) << c.name;
        EXPECT_EQ(value(), c.initial) << c.name;
      });
      // Queued behind the check, so the check sees the field still open. This key then ends the
      // accept although the text still does not read back.
      rig.press({CtrlEsc});
      EXPECT_EQ(w.accept(), 2) << c.name;
      EXPECT_EQ(value(), c.initial) << c.name;
      EXPECT_EQ(rig.screen.last_key(), CtrlEsc) << c.name;
      // Skips the checks below, which expect the row's own last key and no beep for a refusal.
      continue;
    }
    EXPECT_EQ(rig.screen.last_key(), c.last_key) << c.name;
    EXPECT_EQ(rig.display.beeps, c.beeps) << c.name;
    EXPECT_TRUE(rig.keys.empty()) << c.name;
  }
}

TEST(EntryField, ARefusedTextIsMendedInPlace) {
  Rig rig;
  double amount = 0;
  int messages = 0;
  WindowSpec spec{10, 40, 0x07};
  spec.fields = {pass_through(), FieldSpec{.kind = FieldKind::entry, .row = 2, .col = 3, .var = bind(amount),
                                           .format = Format::Dec13(), .insert = true}};
  spec.message_line = [&](Window&, std::string_view) { ++messages; };
  Window w(rig.screen, spec);
  w.accept();
  // "25.5.0" refused; Backspace twice takes the ".0" off, and it is taken.
  rig.press({'2', '5', '.', '5', '.', '0', key::Enter, key::Backspace, key::Backspace, key::Enter});
  // One accept covers the refusal and the mending, since a refused Enter only sends the loop back
  // for another key. The first key after it edits the text that was left and does not start a new
  // one.
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(amount, 25.5);
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(rig.display.beeps, 1);
  // The field is redrawn from the variable once it completes, so the typed "25.5" shows as "25.50"
  // with the blank sign cell behind it.
  EXPECT_EQ(w.text(2, 3, 13), "       25.50 ");
}

TEST(EntryField, EditedInTheEditColourWithTheCursorThenShownNormallyAgain) {
  Rig rig;
  Text<6> name("ab");
  Text<3> other("x");
  WindowSpec spec{10, 40, 0x07};
  // Paints window row 2 over its full width. The first entry field names no colour of its own, so
  // it must take this one from the cells beneath it; the second names both of its colours.
  spec.painted = {{2, 1, 1, 40, 0x1E}};
  spec.fields = {pass_through(),
                 FieldSpec{.kind = FieldKind::entry, .row = 2, .col = 5, .var = bind(name), .format = Format::Text(6)},
                 FieldSpec{.kind = FieldKind::entry, .row = 3, .col = 5, .var = bind(other), .format = Format::Text(3),
                           .attr = 0x2F, .edit_attr = 0x4E}};
  Window w(rig.screen, spec);
  w.accept();
  const int row = w.top() + 1, col = w.left() + 4;
  // End puts the cursor behind "ab", two cells into the field, hence col + 2 below.
  rig.press({key::End});
  rig.check([&] {
    const Area& a = rig.screen.current_area();
    EXPECT_EQ(a.row, row);
    EXPECT_EQ(a.col, col);
    EXPECT_EQ(a.cols, 6);
    // The last of the six cells: the edit colour covers the whole field, not just the two
    // characters in it.
    EXPECT_EQ(rig.display.last.at(row, col + 5).attr, reverse(0x1E));  // the colour there, reversed
    EXPECT_EQ(rig.display.last_cursor, (CursorState{true, row, col + 2}));
  });
  rig.press({'c', key::Enter});
  // Queued before the first accept but run in the second: Enter above ends field 2, and the script
  // goes on when field 3 waits for a key.
  rig.check([&] { EXPECT_EQ(rig.display.last.at(row + 1, col).attr, 0x4E); });
  rig.press({key::Enter});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(w.text(2, 5, 6), "abc   ");
  EXPECT_EQ(w.cell(2, 10).attr, 0x1E);
  EXPECT_FALSE(rig.screen.cursor().visible);
  // The cursor was hidden before field 2 and was hidden again after it. Showing it at a known
  // place tells restoring apart from merely hiding it.
  rig.screen.show_cursor(1, 1);
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.cell(3, 5).attr, 0x2F);
  EXPECT_EQ(rig.screen.cursor(), (CursorState{true, 1, 1}));
}

// ---------------------------------------------------------------------------
// Menu fields.

WindowSpec menu_window() {
  WindowSpec spec{21, 38, on(light_grey, blue)};
  // Covers window rows 5 to 16 and columns 5 to 33, so all six items lie on one colour and a lit
  // item is simply its reverse.
  spec.painted = {{5, 5, 12, 29, on(black, light_grey)}};
  // Item positions count from the window's corner, not the panel's. The blanks around a text
  // belong to the item: they are lit and can be clicked, while the search by first letter skips
  // them. Two items begin with R so that repeating a letter has somewhere to go.
  spec.fields = {pass_through(), FieldSpec{.kind = FieldKind::menu,
                                           .items = {{6, 12, " Transactions "},
                                                     {8, 13, " Cost Items "},
                                                     {10, 13, " Group Items "},
                                                     {12, 15, " Reports "},
                                                     {14, 9, " Reset Period Costs "},
                                                     {16, 16, " Quit "}}}};
  return spec;
}

struct MenuCase {
  std::vector<int> keys;
  // A choice of 0 means no item was chosen: the menu was left backwards or by an alerted key.
  int field, choice, last_key, beeps = 0;
};

TEST(MenuField, Keys) {
  using namespace key;
  // A letter is searched for from the item after the lit one, round to the lit one itself. After g
  // and two r's item 5 is lit, and R tries 6, 1, 2 and 3 before it finds 4. T on item 1 comes
  // round to item 1, which counts as found, so there is no beep. Tab and Shift+Tab wrap round,
  // while Up and Down at the ends leave the menu. F2, PgDn and Backspace are passed over silently.
  const MenuCase cases[] = {
      {{Enter}, 2, 1, Enter},
      {{Down, Down, Enter}, 2, 3, Enter},
      {{Down, Down, Down, Down, Down, Down}, 2, 6, Down},  // Down on the bottom item chooses it
      {{Up}, 1, 0, Up},                                    // Up on the top item leaves backwards
      {{Down, Up, Up}, 1, 0, Up},
      {{Esc}, 1, 0, Esc},
      {{Down, Down, Esc}, 1, 0, Esc},
      {{'g', Enter}, 2, 3, Enter},
      {{'g', 'r', Enter}, 2, 4, Enter},
      {{'g', 'r', 'r', Enter}, 2, 5, Enter},
      {{'g', 'r', 'r', 'R', Enter}, 2, 4, Enter},  // round past the end, capitals alike
      {{'Q', Enter}, 2, 6, Enter},
      {{'x', Enter}, 2, 1, Enter, 1},
      {{'t', Enter}, 2, 1, Enter},  // the only match is the highlighted item: found going round
      {{Tab, Tab, Enter}, 2, 3, Enter},
      {{Tab, Tab, Tab, Tab, Tab, Tab, Enter}, 2, 1, Enter},
      {{ShiftTab, Enter}, 2, 6, Enter},
      {{End, Enter}, 2, 6, Enter},
      {{End, Home, Enter}, 2, 1, Enter},
      {{Right, Left, Enter}, 2, 1, Enter},  // one item per row: the highlight stays
      {{F(2), PgDn, Backspace, Enter}, 2, 1, Enter},
      {{Down, CtrlEnter}, 2, 0, CtrlEnter},
      {{CtrlEsc}, 2, 0, CtrlEsc},
  };
  for (const MenuCase& c : cases) {
    Rig rig;
    Window w(rig.screen, menu_window());
    rig.screen.alert(key::CtrlEsc);
    rig.screen.alert(key::CtrlEnter);
    EXPECT_EQ(w.accept(), 1);
    rig.press(c.keys);
    EXPECT_EQ(w.accept(), c.field) << c.keys.front() << " (" << c.keys.size() << " keys)";
    // A row that goes back ends on field 1, where the accept itself is the result; the mouse rows
    // below compare the choice of 0 after going back.
    if (c.field == 2) {
      EXPECT_EQ(w.choice(), c.choice) << c.keys.front() << " (" << c.keys.size() << " keys)";
    }
    EXPECT_EQ(rig.screen.last_key(), c.last_key) << c.keys.front() << " (" << c.keys.size() << " keys)";
    EXPECT_EQ(rig.display.beeps, c.beeps) << c.keys.front();
    EXPECT_TRUE(rig.keys.empty());
  }
}

// The menu window opens at screen row 2, column 22: item 1 is on row 7 from
// column 33 (14 wide), item 3 on row 11 from column 34 (13 wide).
TEST(MenuField, AClickOnAnItemChoosesItAndNothingElseOfTheMouseDoesAnything) {
  using namespace key;
  // Item 3 covers columns 34 to 46, so 33 and 47 just miss it, and row 12 lies between two items.
  // A click that hits is reported as Enter. The wheel is not turned into arrow keys here: after
  // two notches down, Enter would still find item 1 lit.
  const MenuCase cases[] = {
      {{Click(11, 34)}, 2, 3, Enter},
      {{Click(11, 46)}, 2, 3, Enter},  // the item's last cell
      {{Down, Down, Down, Click(7, 33)}, 2, 1, Enter},
      {{Click(11, 33), Click(11, 47), Click(12, 40), Click(1, 1), WheelDown, WheelUp, Resized, Enter}, 2, 1, Enter},
      {{WheelDown, WheelDown, Esc}, 1, 0, Esc},
  };
  for (const MenuCase& c : cases) {
    Rig rig;
    Window w(rig.screen, menu_window());
    // Clicks carry screen positions, so the rows above hold only while the window opens at this
    // corner.
    ASSERT_EQ(w.top(), 2);
    ASSERT_EQ(w.left(), 22);
    EXPECT_EQ(w.accept(), 1);
    rig.press(c.keys);
    EXPECT_EQ(w.accept(), c.field) << c.keys.size() << " keys";
    EXPECT_EQ(w.choice(), c.choice) << c.keys.size() << " keys";
    EXPECT_EQ(rig.screen.last_key(), c.last_key) << c.keys.size() << " keys";
    EXPECT_EQ(rig.display.beeps, 0);
    EXPECT_TRUE(rig.keys.empty());
  }

  // The item clicked is lit and is the current area while its procedure
  // runs, as when Enter chose it.
  Rig rig;
  Window w(rig.screen, menu_window());
  w.accept();
  rig.press({Click(11, 40)});
  EXPECT_EQ(w.accept(), 2);
  // Item 1 was lit when the click came. The menu goes round its loop once more before it returns,
  // which moves the light and the current area to item 3.
  EXPECT_EQ(w.cell(10, 13).attr, reverse(on(black, light_grey)));
  EXPECT_EQ(rig.screen.current_area().row, 11);
  EXPECT_EQ(rig.screen.current_area().col, 34);
}

TEST(Accept, FormsTakeNoMouse) {
  Rig rig;
  Text<6> a;
  WindowSpec spec{10, 40, 0x07};
  spec.fields = {pass_through(), text_entry(2, a), pause()};
  Window w(rig.screen, spec);
  EXPECT_EQ(w.accept(), 1);
  const int field_row = w.top() + 1, field_col = w.left() + 4;
  // The text tells whether a click moved the cursor: the first would have put x in the fourth
  // cell, and the second, on the first cell, would have made y overwrite x.
  rig.press({key::Click(field_row, field_col + 3), key::WheelDown, 'x', key::Click(field_row, field_col), 'y',
             key::WheelUp, key::Resized, key::Enter});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(a.trimmed(), "xy");
  // A pause waits for a key: the mouse is none.
  rig.press({key::Click(1, 1), key::WheelDown, key::Enter});
  // Had the click or the wheel counted as a key, the pause would have completed with that as the
  // last key.
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(rig.screen.last_key(), key::Enter);
  EXPECT_EQ(rig.display.beeps, 0);
}

TEST(MenuField, HighlightIsTheCurrentAreaStaysWhileChosenAndStartsOnItem1AtReentry) {
  Rig rig;
  Window w(rig.screen, menu_window());
  const Attr panel = on(black, light_grey);
  // Looks at what was last sent to the display, turning window positions into screen positions.
  auto item_attr = [&](int row, int col) { return rig.display.last.at(w.top() + row - 1, w.left() + col - 1).attr; };
  w.accept();
  rig.check([&] {
    EXPECT_EQ(item_attr(6, 12), reverse(panel));
    // Item 1 is 14 cells wide from column 12, so 25 is its last lit cell and 26 is panel again.
    EXPECT_EQ(item_attr(6, 25), reverse(panel));
    EXPECT_EQ(item_attr(6, 26), panel);
    const Area& a = rig.screen.current_area();
    EXPECT_EQ(a.row, w.top() + 5);
    EXPECT_EQ(a.col, w.left() + 11);
    EXPECT_EQ(a.cols, 14);
  });
  rig.press({'g'});
  rig.check([&] {
    EXPECT_EQ(item_attr(6, 12), panel);
    EXPECT_EQ(item_attr(10, 13), reverse(panel));
    EXPECT_EQ(rig.screen.current_area().row, w.top() + 9);
  });
  rig.press({key::Enter});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(w.choice(), 3);
  // While the chosen procedure runs, its item stays lit and its window opens
  // below the item.
  EXPECT_EQ(w.cell(10, 13).attr, reverse(panel));
  {
    // The new window takes its place from the current area, the chosen item: one row below it, and
    // the column just after its last cell, 12 + 13 cells from the menu's left edge. The inner
    // scope destroys it before the menu is accepted again.
    Window called(rig.screen, {5, 10, 0x4F});
    EXPECT_EQ(called.top(), w.top() + 10);
    EXPECT_EQ(called.left(), w.left() + 12 + 13);
  }
  // On re-entry the menu first puts back the item it left lit, then lights item 1. Without the
  // first step two items would be lit at once.
  rig.check([&] {
    EXPECT_EQ(item_attr(10, 13), panel);
    EXPECT_EQ(item_attr(6, 12), reverse(panel));
  });
  rig.press({key::Esc});
  EXPECT_EQ(w.accept(), 1);  // resumed on the menu, the last field
  // Going back removes the light altogether, unlike choosing, which leaves it on.
  EXPECT_EQ(w.cell(6, 12).attr, panel);
  EXPECT_EQ(w.cell(10, 13).attr, panel);
}

// ---------------------------------------------------------------------------
// The list field.

// A table-like window: a sentinel, then a list of 5 rows, 3 of them filled.
struct ListRig : Rig {
  static constexpr Attr kList = 0x70;
  // Held by pointer because its spec is put together in the constructor. As a member of the
  // derived rig it is destroyed before the screen it refers to.
  std::unique_ptr<Window> w;

  explicit ListRig(int filled = 3) {
    WindowSpec spec{10, 30, 0x4E};
    // Window rows 3 to 7, columns 2 to 13: just the cells of the list field, in a colour different
    // from the window's.
    spec.painted = {{3, 2, 5, 12, kList}};
    spec.fields = {pass_through(), FieldSpec{.kind = FieldKind::list, .row = 3, .col = 2, .rows = 5, .width = 12}};
    w = std::make_unique<Window>(screen, spec);
    // Rows count as filled by the text on the screen, so writing from the top leaves the blank
    // rows at the bottom. List row r is window row 2 + r.
    for (int r = 1; r <= filled; ++r) w->write(2 + r, 3, "record " + std::to_string(r));
    // Completes the pass-through, so a test's first accept is already on the list.
    w->accept();
    screen.alert(key::CtrlEsc);
    screen.alert(key::CtrlEnter);
  }
  Attr bar_attr(int list_row) const {
    // List row r is window row 2 + r, which is screen row top() + 1 + r. The column is the list's
    // first, a blank cell that the bar still covers.
    return display.last.at(w->top() + 1 + list_row, w->left() + 1).attr;
  }
};

struct ListCase {
  const char* name;
  int start_row;
  std::vector<int> keys;
  // The bar row is the one the accept leaves behind, which need not be where the bar last stood:
  // running off the bottom reports row 5 and Up off the top reports row 1.
  int field, bar_row, last_key, beeps = 0, filled = 3;
};

// Runs case `c` on its rig: the field ends as the case says, with the script
// used up.
void run_list_case(ListRig& rig, const ListCase& c) {
  // Sets the row the bar should start on. The accept uses it unless that row is blank and the page
  // has filled ones.
  rig.w->set_bar_row(c.start_row);
  rig.press(c.keys);
  EXPECT_EQ(rig.w->accept(), c.field) << c.name;
  EXPECT_EQ(rig.w->bar_row(), c.bar_row) << c.name;
  EXPECT_EQ(rig.screen.last_key(), c.last_key) << c.name;
  EXPECT_EQ(rig.display.beeps, c.beeps) << c.name;
  EXPECT_TRUE(rig.keys.empty()) << c.name;
}

TEST(ListField, Keys) {
  using namespace key;
  // With three rows filled, Down from row 1 goes to 2 and 3, and the third finds nothing filled
  // below and completes with bar row 5. At the top the keys part: Up completes, while Left and
  // Shift+Tab go back. On an empty page no bar is shown and a move completes at once.
  const ListCase cases[] = {
      {"Enter", 2, {Enter}, 2, 2, Enter},
      {"Down then Enter", 1, {Down, Enter}, 2, 2, Enter},
      {"Down from the last record runs through the blank rows", 1, {Down, Down, Down}, 2, 5, Down},
      {"Tab from the last record too", 3, {Tab}, 2, 5, Tab},
      {"Right moves down", 1, {Right, Enter}, 2, 2, Enter},
      {"Up on row 1 completes", 1, {Up}, 2, 1, Up},
      {"Up moves up", 3, {Up, Enter}, 2, 2, Enter},
      {"Left on row 1 goes back", 1, {Left}, 1, 1, Left},
      {"Shift+Tab on row 1 goes back", 1, {ShiftTab}, 1, 1, ShiftTab},
      {"Esc goes back", 2, {Esc}, 1, 2, Esc},
      {"a bar on a blank row goes to the first filled row", 5, {Enter}, 2, 1, Enter},
      {"End to the last filled row", 1, {End, Enter}, 2, 3, Enter},
      {"Home", 3, {Home, Enter}, 2, 1, Enter},
      {"PgDn completes", 2, {PgDn}, 2, 2, PgDn},
      {"PgUp completes", 2, {PgUp}, 2, 2, PgUp},
      {"Ins, Del, Backspace complete", 2, {Ins}, 2, 2, Ins},
      {"Ctrl+PgDn completes", 3, {CtrlPgDn}, 2, 3, CtrlPgDn},
      {"a character completes", 2, {'a'}, 2, 2, 'a'},
      {"character 255 completes", 2, {255}, 2, 2, 255},
      {"an alerted key completes", 3, {CtrlEnter}, 2, 3, CtrlEnter},
      {"other keys beep", 1, {F(2), CtrlLeft, Enter}, 2, 1, Enter, 2},
      {"a full page: Down on the last row completes", 5, {Down}, 2, 5, Down, 0, 5},
      {"an empty page: a move completes", 3, {Down}, 2, 5, Down, 0, 0},
      {"an empty page: Up completes on row 1", 3, {Up}, 2, 1, Up, 0, 0},
      {"an empty page: other keys still beep", 1, {F(2), Enter}, 2, 1, Enter, 1, 0},
  };
  for (const ListCase& c : cases) {
    ListRig rig(c.filled);
    run_list_case(rig, c);
  }
}

// The list rig's window opens at screen row 2, column 26: list row r is
// screen row 3 + r, from column 27, 12 wide.
int list_click(int list_row, int col = 30) { return key::Click(3 + list_row, col); }

TEST(ListField, TheMouse) {
  using namespace key;
  // The list covers screen columns 27 to 38, so 26 and 39 are just beside it, and list rows 0 and
  // 6 just above and below. A notch becomes one arrow key plus two repeats: from row 1 of a full
  // page it goes 2, 3, 4, while with three rows filled the third Down completes the list.
  const ListCase cases[] = {
      {"a click on a row moves the bar there", 1, {list_click(3), Enter}, 2, 3, Enter},
      {"a click on the bar's row is Enter", 2, {list_click(2)}, 2, 2, Enter},
      {"so is a second click", 1, {list_click(3), list_click(3, 38)}, 2, 3, Enter},
      {"a click on a blank row, beside the list, outside it, does nothing", 1,
       {list_click(4), list_click(2, 26), list_click(2, 39), list_click(0), list_click(6), Click(1, 1), Resized, Enter},
       2, 1, Enter},
      {"a notch down is three Downs", 1, {WheelDown, Enter}, 2, 4, Enter, 0, 5},
      {"a notch up is three Ups", 5, {WheelUp, Enter}, 2, 2, Enter, 0, 5},
      {"three Downs run through the blank rows", 1, {WheelDown}, 2, 5, Down},
      {"three Ups complete on row 1", 3, {WheelUp}, 2, 1, Up},
      {"an empty page: a click does nothing", 1, {list_click(1), Enter}, 2, 1, Enter, 0, 0},
  };
  for (const ListCase& c : cases) {
    ListRig rig(c.filled);
    ASSERT_EQ(rig.w->top(), 2);
    ASSERT_EQ(rig.w->left(), 26);
    run_list_case(rig, c);
    // Also shows that the repeats do not outlive the accept when all three moves fit in it.
    EXPECT_EQ(rig.screen.peek_key(), 0) << c.name << ": the notch is used up";
  }
}

// A notch that reaches the end of the page completes the list as the arrow
// key does (a table then scrolls); the rest of the notch is the next accept's.
TEST(ListField, TheRestOfANotchPastTheEndComesNext) {
  ListRig rig(5);
  // From row 4 the first Down reaches row 5, the second completes the list there, and one is left
  // over.
  rig.w->set_bar_row(4);
  rig.press({key::WheelDown});
  EXPECT_EQ(rig.w->accept(), 2);
  EXPECT_EQ(rig.screen.last_key(), key::Down);
  EXPECT_EQ(rig.screen.peek_key(), key::Down);
  // No new key is queued. The list is the last field, so it is due again; it starts on row 5, and
  // the leftover Down completes it at once.
  EXPECT_EQ(rig.w->accept(), 2);
  EXPECT_EQ(rig.screen.last_key(), key::Down);
  EXPECT_EQ(rig.screen.peek_key(), 0);
}

TEST(ListField, BarIsReverseWhileWaitingIsTheCurrentAreaAndIsRemovedOnCompletion) {
  ListRig rig;
  // A copy of the whole screen, taken before the bar is first drawn, to compare with at the end.
  const ScreenBuffer before = rig.screen.buffer();
  rig.w->set_bar_row(2);
  rig.check([&] {
    EXPECT_EQ(rig.bar_attr(2), reverse(ListRig::kList));
    EXPECT_EQ(rig.bar_attr(1), ListRig::kList);
    const Area& a = rig.screen.current_area();
    EXPECT_EQ(a.row, rig.w->top() + 3);
    EXPECT_EQ(a.col, rig.w->left() + 1);
    EXPECT_EQ(a.cols, 12);
  });
  rig.press({key::Down});
  rig.check([&] {
    // Moving the bar puts the old row's colours back before the new row is reversed, so one row at
    // a time is lit.
    EXPECT_EQ(rig.bar_attr(2), ListRig::kList);
    EXPECT_EQ(rig.bar_attr(3), reverse(ListRig::kList));
    EXPECT_EQ(rig.screen.current_area().row, rig.w->top() + 4);
  });
  rig.press({key::Enter});
  EXPECT_EQ(rig.w->accept(), 2);
  // Compares colours as well as characters: a bar left behind would be a reversed row, which a
  // table scrolling its rows would carry along.
  EXPECT_TRUE(rig.screen.buffer().cells == before.cells);
  EXPECT_EQ(rig.screen.current_area().row, rig.w->top() + 4);  // a form opens below the bar
}

}  // namespace
