#include "menu/menu.h"

#include "base/keys.h"
#include "screen/screen_loop.h"

void run_menu(Context& ctx, Window& window, const MenuSpec& menu) {
  const int last_item = static_cast<int>(menu.procedures.size()) + 1;
  auto run_item = [&](int, int code) {
    const int item = window.choice();
    if (code == key::F(3)) {
      const auto i = static_cast<std::size_t>(item) - 1;
      if (item >= 1 && i < menu.on_f3.size() && menu.on_f3[i] != nullptr) menu.on_f3[i](ctx);
      window.resume_at(item);
      return Flow::next;
    }
    if (item == last_item) return Flow::leave;
    if (item >= 1 && item < last_item) menu.procedures[item - 1](ctx);
    return Flow::next;
  };
  // Field 1 is reached at the first pass (with the key that closed whatever
  // came before) and by leaving the menu backwards. Ctrl+Enter's range ends
  // there, below the menu field, so it runs nothing, and the next accept
  // enters the menu again.
  run_screen_loop(window, {.routines = {leave_on_esc, run_item}, .last_field = 1});
}

Help menu_help(const Help& own) {
  static const Help keys{"Menu",
                         {
                             heading("In the menu"),
                             {"Up, Down", "move the highlight; Down on the last item chooses it"},
                             {"Home, End", "to the first or the last item"},
                             {"Tab, Shift+Tab", "to the next or the previous item, going round"},
                             {"Left, Right", "nothing: one item a row"},
                             {"a letter", "to the next item that starts with it; Enter then runs it"},
                             {"Enter", "runs the highlighted item; afterwards the highlight is on the first"},
                             {"Esc", "leaves the menu"},
                             {"Ins, Del, PgUp, PgDn", "nothing here"},
                             {"Ctrl+Enter", "runs nothing: the highlight goes back to the first item"},
                             {"Ctrl+Esc", "leaves the menu at once"},
                         }};
  return layered(keys, own);
}
