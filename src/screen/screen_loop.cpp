/*
 * Turns repeated accepts on a window into calls of field routines: the field completed and the key
 * that ended the accept decide which routines run in each pass.
 */
#include "screen/screen_loop.h"

#include "base/keys.h"

void run_screen_loop(Window& window, const ScreenLoop& loop) {
  const int last_field =
      loop.last_field != 0 ? loop.last_field : static_cast<int>(window.spec().fields.size());
  const int routines = static_cast<int>(loop.routines.size());
  for (;;) {
    if (loop.before_accept) loop.before_accept();
    const int completed = window.accept_with_exits();
    // Routines may call procedures, which leave keys of their own: every
    // routine of the range sees the key of this accept.
    const int key = window.screen().last_key();
    if (key == key::CtrlEsc) return;
    if (loop.after_accept) loop.after_accept(key);
    int last = completed;
    if (key == key::CtrlEnter) {
      window.take_all();
      last = last_field;
    }
    Flow flow = Flow::next;
    // A last below completed makes the range empty: Ctrl+Enter in field 2 with last_field 1 starts
    // at 2 <= 1, so flow stays next and another pass begins.
    for (int field = completed; field <= last && flow == Flow::next; ++field) {
      if (field < 1 || field > routines) continue;
      const FieldRoutine& routine = loop.routines[static_cast<std::size_t>(field) - 1];
      if (routine) flow = routine(field, key);
    }
    if (flow == Flow::leave) return;
  }
}

Flow leave_on_esc(int, int key) { return key == key::Esc ? Flow::leave : Flow::next; }
