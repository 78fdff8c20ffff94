#pragma once
/// A keyboard and a display for tests: keys come from a script, the screen
/// goes nowhere (tests read the cells back from `Screen`).

#include <deque>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

#include "screen/screen.h"

/// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

/// One step of a script: a key code, or a check to run at the moment the
/// program next waits for a key (the user pausing there). A key after a check
/// is not "waiting" until the check has run, so peek_key() sees 0 at a check.
using ScriptStep = std::variant<int, std::function<void()>>;

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  ScriptedKeyboard(std::initializer_list<ScriptStep> steps) : steps_(steps) {}
  void add(ScriptStep step);
  void add(std::initializer_list<ScriptStep> steps);
  /// Each character of `text` as its key.
  void type(std::string_view text);
  bool empty() const { return steps_.empty(); }
  std::size_t keys_left() const;

  int read_key() override;
  int peek_key() override;

 private:
  std::deque<ScriptStep> steps_;
};

/// Counts what reaches it; keeps the last buffer presented.
class HeadlessDisplay : public Display {
 public:
  void present(const ScreenBuffer& buffer, const CursorState& cursor) override {
    last = buffer;
    last_cursor = cursor;
    ++presents;
  }
  void beep() override { ++beeps; }
  void scrolled(const Area& area, int n) override {
    last_scroll = area;
    last_scroll_n = n;
    ++scrolls;
  }

  ScreenBuffer last;
  CursorState last_cursor;
  int presents = 0;
  int beeps = 0;
  int scrolls = 0;
  Area last_scroll;
  int last_scroll_n = 0;
};
