/*
 * Shows the title screen and waits for the user to go on or to leave. title_window() lays out the
 * box, the texts and three fields, and TITLE runs a loop over them with one routine per field.
 * Going forward ends in field 3, going back ends in field 1, and the caller learns which from the
 * key that closed the screen.
 */
#include "menu/menu.h"
#include "frame/procedures.h"
#include "screen/double_box.h"
#include "screen/screen_loop.h"

namespace {

constexpr Attr kBorder = on(black, blue);
constexpr Attr kText = on(yellow, blue);

// The product name in block letters, three rows high, in window columns 24
// to 55 over the title line below it: 32 columns, so the S and the T share
// the top stroke.
constexpr const char* kName[3] = {
    "█▀█ █ █ █▀█ █▀█ █ █ █▀ █▀▀█▀ █▀█",
    "█ █ █ █ █ █ ██▀ █ █ █▀ ▀█ █  █▀█",
    "▀▀█ ▀▀▀ ▀▀▀ ▀ ▀  ▀  ▀▀ ▀▀ ▀  ▀ ▀",
};

WindowSpec title_window(Context& ctx) {
  WindowSpec w{.rows = 23, .cols = 78, .attr = kText};
  // This assignment replaces the whole list, so it must come before the insert that adds the other
  // texts.
  w.texts = double_box(23, 78, kBorder);
  w.texts.insert(w.texts.end(), {
      {3, 24, kName[0], kText},
      {4, 24, kName[1], kText},
      {5, 24, kName[2], kText},
      {6, 27, "TRUMBELLASION COST PROGRAM", kText},
      {8, 39, "Version 1.0", kText},
      {21, 27, "Press ENTER to continue...", kText},
  });
  // The prompt fills columns 27 to 52, so the entry stands right after it at 53 and the closing
  // field at 54.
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
  w.help = {
      "Title",
      {
          {"Enter, Down, Ctrl+Enter", "go on to the main menu"},
          {"Esc", "takes back a character typed; then ends the program"},
          {"Up", "takes back a character typed"},
          {"Ctrl+Esc", "ends the program"},
          {"a character", "is typed into the field after \"continue...\"; it changes nothing"},
          {"Ins, Del, Backspace, Left, Right, Home, End, Tab, Ctrl+Home, Ctrl+End", "edit that character"},
          {"PgUp, PgDn", "nothing"},
      }};
  return w;
}

}  // namespace

void TITLE(Context& ctx) {
  Screen& screen = ctx.screen;
  Window window(screen, title_window(ctx));
  screen.hide_cursor();
  // Set before the loop, so it holds today's date whichever way the title is left.
  ctx.LAST_DATE = ctx.clock.today();
  window.display_all();
  // Field 3, after the one-character entry, closes the title screen.
  auto go_on = [&](int, int) {
    ctx.ACTION = action::none;
    return Flow::leave;
  };
  // One routine per field, in field order; the null leaves field 2 without one, so a typed
  // character has no effect of its own.
  run_screen_loop(window, {.routines = {leave_on_esc, nullptr, go_on}});
}
