/*
 * Offers the reports in a menu, where Enter prints the highlighted one and F3 shows it on the
 * screen. reports_menu() pairs each item with two procedures, one for each key, and RPTMENU opens
 * the window and passes them to run_menu. The single group report differs from the others, as both
 * of its ways first go through a window that asks for the group.
 */
#include "base/keys.h"
#include "menu/menu.h"
#include "frame/procedures.h"
#include "tables_and_forms/sgrpsel.h"
#include "report_viewer/viewer.h"
#include "reports/reports.h"
#include "screen/double_box.h"

namespace {

constexpr Attr kBox = on(green, red);

MenuSpec reports_menu() {
  WindowSpec w{.rows = 15, .cols = 34, .attr = on(yellow, red)};
  w.texts = double_box(15, 34, kBox, {{3, Join::double_line}});
  w.texts.push_back({2, 15, "REPORTS", on(yellow, red)});
  w.painted = {{4, 5, 11, 26, on(black, light_grey)}};
  // F3 reaches run_menu as a choice only because choose_keys lists it. On "Group Listing", item 5,
  // it runs on_f3[4]; on Exit, item 6, index 5 is past the five entries and nothing runs.
  w.fields = {
      {.kind = FieldKind::pass_through, .row = 2, .col = 22},
      {.kind = FieldKind::menu,
       .row = 2,
       .col = 22,
       .items = {{5, 12, " Item Costs "},
                 {7, 11, " Group Costs "},
                 {8, 11, " Single Group "},
                 {10, 9, " Cost Item Listing "},
                 {11, 11, " Group Listing "},
                 {13, 15, " Exit "}},
       .choose_keys = {key::F(3)}},
  };
  w.help = menu_help({"Reports menu",
                      {
                          heading("The items"),
                          {"Item Costs", "prints the period and to-date costs of every item"},
                          {"Group Costs", "prints the costs by group, with unit costs"},
                          {"Single Group", "asks for a group and prints the costs of its items"},
                          {"Cost Item Listing", "prints the list of the cost items"},
                          {"Group Listing", "prints the list of the groups"},
                          {"F3", "shows the highlighted report on the screen instead of printing it"},
                          {"Exit", "back to the main menu"},
                          {"Esc", "back to the main menu"},
                          {"Ctrl+Esc", "back to the main menu at once"},
                      }});
  // F3 shows each report on the screen; the single group window asks for
  // its group first, as for printing.
  return {std::move(w),
          {FLITMCOSRPT, FLGRPRPT, SGRPSEL, MASTLIST, GRPLIST},
          {[](Context& ctx) { view_report(ctx, "Item Costs", FLITMCOSRPT); },
           [](Context& ctx) { view_report(ctx, "Group Costs", FLGRPRPT); },
           [](Context& ctx) {
             single_group_window(ctx, [](Context& c) {
               // The title is put together in here because REPORT_GROUP holds the wanted group
               // only once the window has taken it: "fuel" typed for the group Fuel gives "Single
               // Group: Fuel".
               view_report(c, "Single Group: " + std::string(c.REPORT_GROUP.trimmed()), SGRPRPT);
             });
           },
           [](Context& ctx) { view_report(ctx, "Cost Item Listing", MASTLIST); },
           [](Context& ctx) { view_report(ctx, "Group Listing", GRPLIST); }}};
}

}  // namespace

void RPTMENU(Context& ctx) {
  const MenuSpec menu = reports_menu();
  Window window(ctx.screen, menu.window);
  ctx.screen.hide_cursor();
  // The Enter that chose this menu in the main menu completes field 1 at once, so the highlight is
  // ready without another key.
  run_menu(ctx, window, menu);
}
