/*
 * Describes the cost item table as a set of values and leaves running it to run_table. The record
 * buffer QVM in the context ties the parts together: the columns show it, the locator writes the
 * typed number into it, and ITEMHIST, reached by F5, takes its item from it. Adds, changes and
 * deletes go through the UPDMAST form.
 */
#include "tables_and_forms/mastabl.h"

#include "base/keys.h"
#include "tables_and_forms/histabl.h"
#include "tables_and_forms/updmast.h"
#include "context/context.h"
#include "screen/double_box.h"

TableSpec cost_item_table(Context& ctx) {
  TableSpec t;
  t.file = &ctx.QVMASTER;
  t.key = QVM::QVMAST;
  t.form = UPDMAST;

  // 23 rows by 65 columns, light red on cyan.
  t.window = {.rows = 23, .cols = 65, .attr = 0x3c};
  // The order matters: the list area reaches column 65, and the right edge painted after it
  // recolours column 64.
  t.window.painted = {
      {5, 3, 18, 63, 0x70},  // the list
      {2, 25, 1, 19, 0x3e},  // the title
      {5, 64, 18, 1, 0x3e},  // right edge of the list
      {2, 4, 1, 7, 0x07},    // the locator box
  };
  t.window.texts = double_box(23, 65, 0x30, {{4, Join::double_line}});
  // Added behind the frame's own texts, which an assignment would drop.
  t.window.texts.insert(t.window.texts.end(), {
                                                  {2, 27, "COST ITEMS"},
                                                  {3, 4, "Number"},
                                                  {3, 12, "Description"},
                                                  {3, 38, "Cost Group"},
                                                  {3, 59, "Unit"},
                                              });

  t.sentinel_row = 2;
  // Just right of the locator box, which takes columns 4 to 10.
  t.sentinel_col = 11;
  t.list_row = 5;
  t.list_col = 3;
  t.list_width = 61;
  t.columns = {
      {4, bind(ctx.QVM.NUM), Format::Text(7)},     // Number
      {12, bind(ctx.QVM.DESC), Format::Text(25)},  // Description
      {38, bind(ctx.QVM.GRP), Format::Text(20)},   // Cost Group
      {59, bind(ctx.QVM.UNIT), Format::Text(4)},   // Unit
  };
  // Has to agree with the painted box and with the 7 positions of the Number column.
  t.locator_width = 7;
  t.locator_row = 2;
  t.locator_col = 4;
  t.locator_target = [](Context& c, std::string_view text) { c.QVM.NUM = text; };
  t.help = {"Cost items",
            {
                {"a character",
                 "is typed into the box at the top left (up to 7): the bar goes to the "
                 "first item whose number is that or comes after it"},
            }};
  // F5: the highlighted item's history (not in a look-up).
  t.keys = {{key::F(5), ITEMHIST, false,
             {"F5", "the highlighted item's history: its posted transactions and closed periods"}}};
  return t;
}

void MASTABL(Context& ctx) { run_table(ctx, cost_item_table(ctx)); }
