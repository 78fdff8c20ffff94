/*
 * Sets up the main menu and keeps it running for the life of the program, with the title screen
 * shown first. main_menu() describes the window as data: box, shadow, panel, fields, help and the
 * procedures behind the items. MAIN_MENU opens it, calls TITLE, then leaves the work to run_menu,
 * which runs chosen items until Quit, Esc or Ctrl+Esc makes it return.
 */
#include "menu/menu.h"
#include "frame/procedures.h"
#include "processing/pdreset.h"
#include "tables_and_forms/grptabl.h"
#include "tables_and_forms/mastabl.h"

namespace {

constexpr Attr kBox = on(green, blue);
// Black on black, so the shadow seems to start two rows below the top of the box and two columns
// in from its left side.
constexpr Attr kShadowEdge = on(black, black);
constexpr Attr kShadow = on(dark_grey, black);

MenuSpec main_menu() {
  WindowSpec w{.rows = 21, .cols = 38, .attr = on(light_grey, blue)};
  w.painted = {
      {2, 15, 1, 10, on(yellow, blue)},     // band under the name
      {5, 5, 12, 29, on(black, light_grey)},  // menu panel
  };
  w.texts = {
      {1, 1, "┌" + repeat("─", 35) + "┐", kBox},
      {2, 1, "│", kBox},
      {2, 37, "│", kBox},
      {2, 15, "Quorvesta", on(yellow, blue)},
      {3, 1, "├" + repeat("─", 35) + "┤", kBox},
      {18, 7, "Use", on(light_grey, blue)},
      {18, 11, "↑↓", on(yellow, blue)},
      {18, 14, "to point to desired", on(light_grey, blue)},
      {19, 8, "function and press", on(light_grey, blue)},
      {19, 27, "Enter", on(yellow, blue)},
      {20, 1, "└" + repeat("─", 35) + "┘", kBox},
      {1, 38, "█", kShadowEdge},
      {2, 38, "█", kShadowEdge},
      {21, 1, "██", kShadowEdge},
      {21, 3, repeat("█", 35), kShadow},
  };
  for (int row = 4; row <= 19; ++row) {
    w.texts.push_back({row, 1, "│", kBox});
    w.texts.push_back({row, 37, "│", kBox});
  }
  // The shadow in row 21 stops at column 37, so this loop has to run to row 21 to fill the corner.
  for (int row = 3; row <= 21; ++row) w.texts.push_back({row, 38, "█", kShadow});
  // The order matters: run_menu ties field 1 to leaving on Esc and field 2 to running the chosen
  // item.
  w.fields = {
      {.kind = FieldKind::pass_through, .row = 19, .col = 32},
      {.kind = FieldKind::menu,
       .row = 19,
       .col = 32,
       .items = {{6, 12, " Transactions "},
                 {8, 13, " Cost Items "},
                 {10, 13, " Group Items "},
                 {12, 15, " Reports "},
                 {14, 9, " Reset Period Costs "},
                 {16, 16, " Quit "}}},
  };
  w.help = menu_help({"Main menu",
                      {
                          heading("The items"),
                          {"Transactions", "the journal, its two reports and posting"},
                          {"Cost Items", "the cost item table: add, change and delete items"},
                          {"Group Items", "the group table: add, change and delete cost groups"},
                          {"Reports", "the cost reports and the listings"},
                          {"Reset Period Costs", "sets every item's period totals to zero, once confirmed"},
                          {"Quit", "ends the program"},
                          {"Esc", "ends the program"},
                          {"Ctrl+Esc", "ends the program at once"},
                      }});
  // Item n runs entry n-1: "Cost Items" is item 2 and runs MASTABL. Five entries make item 6,
  // Quit, the one that returns, so a new item needs its procedure at the same position here.
  return {std::move(w), {TRNSMENU, MASTABL, GRPTABL, RPTMENU, PDRESET}};
}

}  // namespace

void MAIN_MENU(Context& ctx) {
  const MenuSpec menu = main_menu();
  Window window(ctx.screen, menu.window);
  ctx.screen.hide_cursor();
  TITLE(ctx);
  // The first accept completes the pass-through entry at once with the key
  // that closed the title screen: Esc or Ctrl+Esc there end the program
  // before the menu is shown.
  run_menu(ctx, window, menu);
}
