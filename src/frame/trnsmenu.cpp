/*
 * Leads to the transaction table, the two journal reports and posting. transactions_menu()
 * describes the window and lists the procedures for Enter and for F3, and TRNSMENU opens it and
 * stays in run_menu until the user leaves. Each report has a single procedure for both uses:
 * called directly it prints, handed to view_report it appears on the screen.
 */
#include "base/keys.h"
#include "menu/menu.h"
#include "frame/procedures.h"
#include "processing/postrns.h"
#include "report_viewer/viewer.h"
#include "reports/reports.h"
#include "screen/double_box.h"
#include "tables_and_forms/trantabl.h"

namespace {

constexpr Attr kBox = on(light_cyan, magenta);

// Both procedure lists follow the order of the items, so the nulls in the F3 list must stay as
// placeholders. F3 on "Post Transactions", item 4, finds the null at index 3: nothing is posted
// and the highlight stays there.
MenuSpec transactions_menu() {
  WindowSpec w{.rows = 15, .cols = 32, .attr = on(yellow, magenta)};
  w.texts = double_box(15, 32, kBox, {{3, Join::double_line}});
  w.texts.push_back({2, 7, "*** TRANSACTIONS ***", on(yellow, magenta)});
  w.painted = {{4, 4, 11, 26, on(black, light_grey)}};
  // Four procedures make item 5, Exit, the one that returns; an item added before it needs an
  // entry in both lists.
  w.fields = {
      {.kind = FieldKind::pass_through, .row = 2, .col = 27},
      {.kind = FieldKind::menu,
       .row = 2,
       .col = 27,
       .items = {{5, 12, " Entries "},
                 {7, 8, " Report by Entry "},
                 {9, 6, " Report by Reference "},
                 {11, 7, " Post Transactions "},
                 {13, 13, " Exit "}},
       .choose_keys = {key::F(3)}},
  };
  w.help = menu_help({"Transactions menu",
                      {
                          heading("The items"),
                          {"Entries", "the transaction table: add, change and delete transactions"},
                          {"Report by Entry", "prints the journal in entry number order"},
                          {"Report by Reference", "prints the journal by reference, with totals"},
                          {"Post Transactions",
                           "adds each transaction to its item's totals and takes it off the journal; "
                           "one whose item is not on file stays"},
                          {"F3", "shows the highlighted report on the screen instead of printing it"},
                          {"Exit", "back to the main menu"},
                          {"Esc", "back to the main menu"},
                          {"Ctrl+Esc", "back to the main menu at once"},
                      }});
  // F3 shows the two reports on the screen.
  return {std::move(w),
          {TRANTABL, ENTRYRPT, TRNREFRPT, POSTRNS},
          {nullptr, [](Context& ctx) { view_report(ctx, "Report by Entry", ENTRYRPT); },
           [](Context& ctx) { view_report(ctx, "Report by Reference", TRNREFRPT); }, nullptr}};
}

}  // namespace

void TRNSMENU(Context& ctx) {
  const MenuSpec menu = transactions_menu();
  Window window(ctx.screen, menu.window);
  ctx.screen.hide_cursor();
  // Returning from here puts the user back in the main menu's own loop, which then accepts its
  // menu again.
  run_menu(ctx, window, menu);
}
