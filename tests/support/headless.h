#pragma once
/// A keyboard and a display for tests: keys come from a script, the screen
/// goes nowhere (tests read the cells back from `Screen`).
///
/// A script is used up exactly or the test fails: a key or a check left over
/// when the run ends, and a wait for a key after the last one, are both
/// faults of the test. A check that never ran has checked nothing, and a
/// procedure that left early has skipped the keys meant for it.

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "base/display.h"
#include "base/keyboard.h"

/// Thrown when the program waits for a key and the script has none left. The
/// keyboard has already failed the test; this only unwinds the procedure.
struct ScriptEnded {};

/// One step of a script: a key code, or a check to run at the moment the
/// program next waits for a key (the user pausing there). A key after a check
/// is not "waiting" until the check has run, so peek_key() sees 0 at a check.
using ScriptStep = std::variant<int, std::function<void()>>;

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  ScriptedKeyboard(std::initializer_list<ScriptStep> steps) : steps_(steps) {}
  /// What a test left in its script fails it here at the latest.
  ~ScriptedKeyboard() override;

  void add(ScriptStep step);
  void add(std::initializer_list<ScriptStep> steps);
  /// Each character of `text` as its key.
  void type(std::string_view text);
  bool empty() const { return steps_.empty(); }
  std::size_t keys_left() const;
  /// The steps not yet used, as "Esc, 'x', a check".
  std::string left_over() const;

  /// One scripted run: `procedure` on the script queued so far, which it must
  /// use up exactly. Whatever the procedure throws, other than the end of the
  /// script, goes on to the caller once the script has been checked.
  template <class Procedure>
  void run(Procedure&& procedure);
  /// Fails the test unless every step was used, and drops what is left so
  /// that it cannot feed the next run.
  void expect_used_up();

  int read_key() override;
  int peek_key() override;

 private:
  std::deque<ScriptStep> steps_;
};

template <class Procedure>
void ScriptedKeyboard::run(Procedure&& procedure) {
  struct AtEnd {
    ScriptedKeyboard& keys;
    ~AtEnd() { keys.expect_used_up(); }
  } at_end{*this};
  try {
    procedure();
  } catch (const ScriptEnded&) {
    // Already a failure; the procedure is simply over.
  }
}

/// Counts what reaches it; keeps the last buffer presented, and shows each
/// one to `on_present` when a test wants to see what was on the screen
/// between keys.
///
/// It can act as a terminal of fewer rows (`shown_rows = 24`): it then
/// keeps, as a terminal would, which rows it shows (`first_shown`) and what
/// the terminal's rows hold (`terminal_row`).
class HeadlessDisplay : public Display {
 public:
  void present(const ScreenBuffer& buffer, const CursorState& cursor, const Area& front) override {
    last = buffer;
    last_cursor = cursor;
    last_front = front;
    first_shown = first_shown_row(shown_rows, front, cursor);
    ++presents;
    if (on_present) on_present(buffer);
  }
  int rows() const override { return shown_rows; }
  /// What row `row` (from 1 to shown_rows) of the terminal shows.
  std::string terminal_row(int row) const {
    std::string out;
    for (int c = 1; c <= kScreenCols; ++c) out.push_back(static_cast<char>(last.at(first_shown + row - 1, c).ch));
    return out;
  }
  /// The screen's row `row` is on the terminal.
  bool shows_row(int row) const { return row >= first_shown && row < first_shown + shown_rows; }
  void beep() override { ++beeps; }
  void scrolled(const Area& area, int n) override {
    last_scroll = area;
    last_scroll_n = n;
    ++scrolls;
  }

  std::function<void(const ScreenBuffer&)> on_present;
  int shown_rows = kScreenRows;
  ScreenBuffer last;
  CursorState last_cursor;
  Area last_front{1, 1, kScreenRows, kScreenCols};
  int first_shown = 1;
  int presents = 0;
  int beeps = 0;
  int scrolls = 0;
  Area last_scroll;
  int last_scroll_n = 0;
};
