#include "screen/screen_loop.h"

#include "base/keys.h"

void run_screen_loop(Window& window, const ScreenLoop& loop) {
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
      last = loop.last_field;
    }
    Flow flow = Flow::next;
    for (int field = completed; field <= last && flow == Flow::next; ++field) flow = loop.routine(field, key);
    if (flow == Flow::leave) return;
  }
}
