#pragma once
/// The screen loop: what every procedure that opens a window with fields
/// runs over it, until a routine leaves or the user presses Ctrl+Esc. Each
/// pass:
///  1. clears the alerted keys, alerts Ctrl+Esc and Ctrl+Enter, and accepts;
///  2. on Ctrl+Esc, ends the loop at once;
///  3. takes the field just completed as the range; on Ctrl+Enter the window
///     first takes all its fields from the screen, and the range runs on to
///     the loop's last field;
///  4. runs the routine of each field in the range in ascending order. A
///     routine goes on to the next field, starts the next pass at once
///     (dropping the rest of the range) or ends the loop; to have the user
///     go back to a field it selects that field in the window.
///
/// The routines are written in the order of the window's fields, so a
/// window's loop reads like the list of its field routines. The procedures'
/// own steps around the accept (a form's message line) come in through the
/// two hooks.

#include <functional>
#include <vector>

#include "screen/window.h"

/// What a field's routine has the loop do next.
enum class Flow {
  next,     ///< the next field of the range, or the next pass after the last
  restart,  ///< the next pass at once
  leave,    ///< the loop ends: the procedure returns
};

/// A field's routine, given the field's number and the key that ended the
/// accept.
using FieldRoutine = std::function<Flow(int field, int key)>;

struct ScreenLoop {
  /// The routine of field 1, 2, 3 ...; an empty one, or none for a field
  /// beyond the list, does nothing.
  std::vector<FieldRoutine> routines = {};
  /// Where a Ctrl+Enter range ends; 0: the window's last field. A menu ends
  /// it at field 1, below its menu field, so that Ctrl+Enter runs nothing.
  int last_field = 0;
  /// At the top of every pass, before the accept.
  std::function<void()> before_accept = nullptr;
  /// After an accept that Ctrl+Esc did not end, before the routines.
  std::function<void(int key)> after_accept = nullptr;
};

void run_screen_loop(Window& window, const ScreenLoop& loop);

/// The routine of the first sentinel of most windows: Esc leaves.
Flow leave_on_esc(int field, int key);
