// The single group window: which group to print. A group that is on file
// prints at once; any other name opens the group table at the first group at
// or after it, and the group chosen there prints. REPORT_GROUP keeps the
// group for the next time the window opens.

#include "tables_and_forms/sgrpsel.h"

#include "update_form/lookup.h"
#include "context/context.h"
#include "reports/reports.h"
#include "screen/double_box.h"
#include "screen/screen_loop.h"
#include "screen/window.h"
#include "tables_and_forms/grptabl.h"

namespace {

constexpr Attr kBorder = on(green, blue);

WindowSpec selection_window(Context& ctx) {
  WindowSpec w{.rows = 5, .cols = 43, .attr = on(yellow, blue)};
  w.texts = double_box(5, 43, kBorder, {{3, Join::double_line}});
  w.texts.push_back({2, 12, "SINGLE GROUP REPORT"});
  w.texts.push_back({4, 4, "Group to print:"});
  w.fields = {
      {.kind = FieldKind::pass_through, .row = 4, .col = 19},  // 1 first sentinel
      {.kind = FieldKind::entry,                               // 2 the group
       .row = 4,
       .col = 21,
       .var = bind(ctx.REPORT_GROUP),
       .format = Format::Text(20),
       .attr = on(light_cyan, blue),
       .edit_attr = on(black, light_grey)},
      {.kind = FieldKind::pass_through, .row = 4, .col = 41},  // 3 the print trigger
  };
  w.help = {"Single group report",
            {
                heading("The group to print"),
                {"Enter, Down",
                 "a group on file prints at once; any other name opens the group table at the "
                 "nearest group, and the group picked there with Enter prints"},
                {"Ctrl+Enter", "as Enter"},
                {"Esc", "takes back the changes; then leaves without printing"},
                {"Up", "takes back the changes"},
                {"Ctrl+Esc", "leaves at once without printing"},
                {"PgUp, PgDn", "nothing"},
            }};
  w.help.lines.insert(w.help.lines.end(), field_editing_help().begin(), field_editing_help().end());
  return w;
}

// The group field's routine. Finding the typed name ignores letter case, and
// the report selects items by exact equality: the group found is printed under
// its stored description, so "fuel" prints the group "Fuel".
void check_group(Context& ctx, Window& window, int field) {
  ctx.QVG.DESC = ctx.REPORT_GROUP;
  ctx.QVGROUP.get(QVG::QVGRP);
  if (ctx.QVGROUP.error_code() == 0) {
    ctx.REPORT_GROUP = ctx.QVG.DESC;
    window.display(field);
    return;
  }
  ctx.QVG.DESC = ctx.REPORT_GROUP;  // the table starts at the typed name
  look_up(
      ctx, window, GRPTABL,
      [&] {
        ctx.REPORT_GROUP = ctx.QVG.DESC;
        window.display(field);
      },
      field);
}

}  // namespace

void SGRPSEL(Context& ctx) { single_group_window(ctx, SGRPRPT); }

void single_group_window(Context& ctx, void (*report)(Context&)) {
  Window window(ctx.screen, selection_window(ctx));
  ctx.screen.hide_cursor();
  window.display_all();
  auto group = [&](int field, int) {
    check_group(ctx, window, field);
    return Flow::next;
  };
  auto print = [&](int, int) {
    ctx.ACTION = action::change;
    report(ctx);
    return Flow::leave;
  };
  run_screen_loop(window, {.routines = {leave_on_esc, group, print}});
}
