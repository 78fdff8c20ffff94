#include "frame/menu.h"

#include "base/keys.h"
#include "screen/screen_loop.h"

namespace {
constexpr int kSentinel = 1;
constexpr int kMenu = 2;
}  // namespace

void run_menu(Context& ctx, Window& window, const MenuSpec& menu) {
  const int last_item = static_cast<int>(menu.procedures.size()) + 1;
  // Ctrl+Enter's range ends at the sentinel, below the menu field, so it runs
  // nothing; the next accept enters the menu again, the field after either.
  run_screen_loop(window, {.last_field = kSentinel, .routine = [&](int field, int key) {
                             // The sentinel: reached at the first pass (with the
                             // key that closed whatever came before) and by
                             // leaving the menu backwards.
                             if (field == kSentinel) return key == key::Esc ? Flow::leave : Flow::next;
                             if (field != kMenu) return Flow::next;
                             const int item = window.choice();
                             if (item == last_item) return Flow::leave;
                             if (item >= 1 && item < last_item) menu.procedures[item - 1](ctx);
                             return Flow::next;
                           }});
}
