#include "frame/menu.h"
#include "frame/procedures.h"
#include "screen/double_box.h"
#include "base/keys.h"
#include "screen/screen_loop.h"

namespace {

constexpr Attr kBorder = on(black, blue);
constexpr Attr kText = on(yellow, blue);

// Fields: 1 the first sentinel, 2 the one-character entry, 3 the
// pass-through after it, which closes the title screen.
constexpr int kSentinel = 1;
constexpr int kDone = 3;

// The product name in block letters, three rows high, centred over the
// title line below it.
constexpr const char* kName[3] = {
    "█▀█ █ █ █▀█ █▀█ █ █ █▀ █▀ ▀█▀ █▀█",
    "█ █ █ █ █ █ ██▀ █ █ █▀ ▀█  █  █▀█",
    "▀▀█ ▀▀▀ ▀▀▀ ▀ ▀  ▀  ▀▀ ▀▀  ▀  ▀ ▀",
};

WindowSpec title_window(Context& ctx) {
  WindowSpec w{.rows = 23, .cols = 78, .attr = kText};
  w.texts = double_box(23, 78, kBorder);
  w.texts.insert(w.texts.end(), {
      {3, 23, kName[0], kText},
      {4, 23, kName[1], kText},
      {5, 23, kName[2], kText},
      {6, 27, "TRUMBELLASION COST PROGRAM", kText},
      {8, 39, "Version 1.0", kText},
      {21, 27, "Press ENTER to continue...", kText},
  });
  w.fields = {
      {.kind = FieldKind::pass_through, .row = 21, .col = 53},
      {.kind = FieldKind::entry,
       .row = 21,
       .col = 53,
       .var = bind(ctx.ANSWER),
       .format = Format::Text(1),
       .attr = kText,
       .upper = true,
       .left_justify = true},
      {.kind = FieldKind::pass_through, .row = 21, .col = 54},
  };
  return w;
}

}  // namespace

void TITLE(Context& ctx) {
  Screen& screen = ctx.screen;
  Window window(screen, title_window(ctx));
  screen.hide_cursor();
  ctx.LAST_DATE = ctx.clock.today();
  window.display_all();
  run_screen_loop(window, {.last_field = kDone, .routine = [&](int field, int key) {
                             if (field == kSentinel && key == key::Esc) return Flow::leave;
                             if (field == kDone) {
                               ctx.ACTION = action::none;
                               return Flow::leave;
                             }
                             return Flow::next;
                           }});
}
