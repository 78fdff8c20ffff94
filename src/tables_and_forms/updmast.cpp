/*
 * Describes the cost item form as data and hands it to run_form, which does the editing and
 * writing. The entry fields are bound to the QVMASTER record buffer, and the cursor visits them in
 * list order. The group look-up works through the QVGROUP buffer instead: the name picked there is
 * copied to the item, then derive copies the unit and refresh repaints both. The context has to
 * outlive the specification, which points into it.
 */
#include "tables_and_forms/updmast.h"

#include "context/context.h"
#include "screen/double_box.h"
#include "tables_and_forms/grptabl.h"

namespace {
constexpr Attr kWindow = 0x5e;   // yellow on magenta
constexpr Attr kBorder = 0x50;   // black on magenta
constexpr Attr kTitle = 0x5a;    // light green on magenta
constexpr Attr kMessage = 0x5f;  // white on magenta
constexpr Attr kField = 0x5b;    // light cyan on magenta
constexpr Attr kEditing = 0x70;  // black on light grey

// The display-only fields, by their place in window.displays.
constexpr int kMessageLine = 0, kGroupName = 1, kUnit = 2;
}  // namespace

FormSpec cost_item_form(Context& ctx) {
  FormSpec f;
  f.file = &ctx.QVMASTER;

  // 16 rows by 40 columns.
  f.window = {.rows = 16, .cols = 40, .attr = kWindow};
  // The strip covers columns 12 to 29, one more than the 17 characters of the title.
  f.window.painted = {
      {2, 12, 1, 18, kTitle},
  };
  f.window.texts = double_box(16, 40, kBorder,
                              {{4, Join::double_line}, {10, Join::single_line}, {13, Join::single_line}});
  f.window.texts.insert(f.window.texts.end(), {
                                                  {2, 12, "*** COST ITEM ***"},
                                                  {5, 4, "Number"},
                                                  {6, 4, "Desc"},
                                                  {7, 4, "Date"},
                                                  {8, 4, "Group"},
                                                  {9, 4, "Unit"},
                                                  {11, 4, "Period Quantity"},
                                                  {12, 4, "Period Amount"},
                                                  {14, 4, "To Date Quantity"},
                                                  {15, 4, "To Date Amount"},
                                              });
  // The order has to match the constants above, because the message and the refresh find their
  // display by index. The message's 30 columns fit the text that centred() returns.
  f.window.displays = {
      {3, 6, bind(ctx.MESSAGE), Format::Text(30), kMessage},  // kMessageLine
      {8, 13, bind(ctx.QVM.GRP), Format::Text(20), kField},   // kGroupName
      {9, 13, bind(ctx.QVM.UNIT), Format::Text(4), kField},   // kUnit
  };
  f.message_display = kMessageLine;

  auto entry = [](int row, int col, FieldRef var, Format format) {
    return FieldSpec{.kind = FieldKind::entry, .row = row, .col = col, .var = var, .format = format,
                     .attr = kField, .edit_attr = kEditing};
  };
  // Left justifying drops leading blanks: " a1" typed in the number, which also sets upper,
  // becomes "A1".
  auto text = [&](int row, int col, FieldRef var, int width, bool upper) {
    FieldSpec s = entry(row, col, var, Format::Text(width));
    s.upper = upper;
    s.left_justify = true;
    return s;
  };
  // Typing inserts instead of overwriting: with 25 in the field, Home and then 1 give 125.
  auto total = [&](int row, int col, FieldRef var, Format format) {
    FieldSpec s = entry(row, col, var, format);
    s.insert = true;
    return s;
  };
  // look_up runs take even when nothing was picked, so the group name may then be one the user did
  // not choose. Editing therefore restarts at the field numbered one lower, and the date has to
  // stay directly before the group.
  const Lookup group{
      .read = [](Context& c) {
        // The table starts from the key in the group buffer, so an item in Steel opens it on
        // Steel's row.
        c.QVG.DESC = c.QVM.GRP;
        c.QVGROUP.get(QVG::QVGRP);
      },
      .table = GRPTABL,
      .take = [](Context& c) { c.QVM.GRP = c.QVG.DESC; },
  };

  // 1 first sentinel, 2 number, 3 description, 4 date, 5 group look-up,
  // 6 period quantity, 7 period amount, 8 to-date quantity, 9 to-date
  // amount, 10 write field, 11 delete confirmation.
  f.fields = {
      first_sentinel(9, 17),
      {text(5, 13, bind(ctx.QVM.NUM), 7, true), {.required = true}},
      {text(6, 13, bind(ctx.QVM.DESC), 25, false), {.required = true, .duplicate_key = QVM::QVMAST}},
      {entry(7, 13, bind(ctx.QVM.DAT), Format::Date8())},
      {{.kind = FieldKind::pass_through, .row = 8, .col = 13, .var = bind(ctx.QVM.GRP)}, {.lookup = group}},
      {total(11, 23, bind(ctx.QVM.PDQTY), Format::Dec12())},
      {total(12, 22, bind(ctx.QVM.PDAMT), Format::Dec13())},
      {total(14, 23, bind(ctx.QVM.TDQTY), Format::Dec12())},
      {total(15, 22, bind(ctx.QVM.TDAMT), Format::Dec13())},
      write_field(15, 35),
      delete_pause(15, 35),
  };

  // The unit is that of the group record in the group buffer, and the item
  // takes it; the group name shows QVM:GRP.
  f.derive = [](Context& c) { c.QVM.UNIT = c.QVG.UNIT; };
  // Runs straight after derive, so the unit painted is the one just copied.
  f.refresh = [](Context&, Window& w) {
    w.display_value(kGroupName);
    w.display_value(kUnit);
  };
  // A delete uses only the name, shown as "Cost item: delete"; otherwise these lines are layered
  // with the general key help.
  f.help = {"Cost item",
            {
                heading("The fields"),
                {"Number", "required; stored in capitals"},
                {"Desc",
                 "required; an item with this number and description already is refused with "
                 "\"DUPLICATE NOT ALLOWED\""},
                {"Date", "may be left empty"},
                {"Group",
                 "Enter on the date opens the group table: Enter there picks the group, whose "
                 "unit the item takes; Esc goes back to the date"},
                {"Quantity, Amount", "the period and to-date figures: any figure, negative ones too"},
            }};
  return f;
}

// The form's run keeps a reference to this temporary, which lives until run_form returns.
void UPDMAST(Context& ctx) { run_form(ctx, cost_item_form(ctx)); }
