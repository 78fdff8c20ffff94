// The period reset's confirmation: Enter (or Ctrl+Enter) runs the reset,
// Esc (or Ctrl+Esc) leaves without it. The one-character field takes a typed
// character and keeps waiting; Esc first takes the character back.

#include "processing/pdreset.h"

#include "processing/resetpd.h"
#include "screen/double_box.h"
#include "screen/screen_loop.h"

namespace {

constexpr Attr kPrompt = on(light_cyan, red);

// The spec binds its answer field to ctx.ANSWER, so ctx must outlive the window built from it.
WindowSpec confirmation_window(Context& ctx) {
  WindowSpec w{.rows = 8, .cols = 50, .attr = on(yellow, red)};
  // Paints row 7 from column 3 across 46 cells, to column 48, leaving the frame at columns 1 and
  // 50 alone.
  w.painted = {{7, 3, 1, 46, kPrompt}};
  w.texts = double_box(8, 50, on(black, red), {{3, Join::double_line}, {6, Join::single_line}});
  w.texts.push_back({2, 16, "*** PERIOD RESET ***"});
  w.texts.push_back({4, 6, "THIS PROCEDURE WILL RESET PERIOD QUANTITIES"});
  w.texts.push_back({5, 3, "AND AMOUNTS TO ZERO."});
  w.texts.push_back({7, 5, "Press Enter to continue or ESC to cancel"});
  // Field order matters: the routines in PDRESET are matched to these by position. The prompt ends
  // at column 44, so the three fields at 45 to 47 follow it without covering text.
  w.fields = {
      {.kind = FieldKind::pass_through, .row = 7, .col = 45},  // 1 first sentinel
      {.kind = FieldKind::entry,                               // 2 the answer
       .row = 7,
       .col = 46,
       .var = bind(ctx.ANSWER),
       .format = Format::Text(1),
       .attr = kPrompt,
       .upper = true,
       .left_justify = true},
      {.kind = FieldKind::pass_through, .row = 7, .col = 47},  // 3 the reset
  };
  w.help = {
      "Period reset",
      {
          {"Enter, Down, Ctrl+Enter",
           "reset: every cost item's period quantity and amount become zero; the "
           "to-date figures stay. The files are kept in snapshots/ first"},
          {"Esc", "takes back a character typed; then leaves without resetting"},
          {"Up", "takes back a character typed"},
          {"Ctrl+Esc", "leaves without resetting"},
          {"a character", "is typed into the answer; it changes nothing"},
          {"Ins, Del, Backspace, Left, Right, Home, End, Tab, Ctrl+Home, Ctrl+End", "edit that character"},
          {"PgUp, PgDn", "nothing"},
      }};
  return w;
}

}  // namespace

void PDRESET(Context& ctx) {
  Window window(ctx.screen, confirmation_window(ctx));
  ctx.screen.hide_cursor();
  window.display_all();
  // Reached by moving forward past the answer. ANSWER is not consulted, so a typed 'n' followed by
  // Enter still resets. The confirmation window stays open until RESETPD returns.
  auto reset = [&](int, int) {
    RESETPD(ctx);
    return Flow::leave;
  };
  // One routine per field: the first sentinel leaves on Esc, while Up goes back to the answer; the
  // answer itself needs none.
  run_screen_loop(window, {.routines = {leave_on_esc, nullptr, reset}});
}
