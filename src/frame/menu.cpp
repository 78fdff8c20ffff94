#include "frame/menu.h"

#include "base/keys.h"

void run_menu(Context& ctx, Window& window, const MenuSpec& menu) {
  Screen& screen = ctx.screen;
  const int last_item = static_cast<int>(menu.procedures.size()) + 1;
  for (;;) {
    const int completed = window.accept_with_exits();
    if (screen.last_key() == key::CtrlEsc) return;
    int range_end = completed;
    if (screen.last_key() == key::CtrlEnter) {
      window.take_all();
      range_end = 1;
      window.select(2);
    }
    for (int field = completed; field <= range_end; ++field) {
      if (field == 1) {
        // The pass-through entry: reached at the first pass (with the key
        // that closed whatever came before) and by leaving the menu
        // backwards.
        if (screen.last_key() == key::Esc) return;
      } else if (field == 2) {
        const int item = window.choice();
        if (item == last_item) return;
        if (item >= 1 && item < last_item) menu.procedures[item - 1](ctx);
      }
    }
  }
}
