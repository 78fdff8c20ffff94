/*
 * Describes the window for one group record as data, binding its fields to the record buffer in
 * the context, and hands that description to the shared form runner, which does the work.
 */
#include "tables_and_forms/updgrps.h"

#include "context/context.h"
#include "screen/double_box.h"

namespace {
constexpr Attr kWindow = 0x2e;   // yellow on green
constexpr Attr kBorder = 0x20;   // black on green
constexpr Attr kMessage = 0x2f;  // white on green
constexpr Attr kField = 0x2c;    // light red on green
constexpr Attr kEditing = 0x70;  // black on light grey
}  // namespace

FormSpec group_form(Context& ctx) {
  FormSpec f;
  f.file = &ctx.QVGROUP;

  f.window = {.rows = 7, .cols = 36, .attr = kWindow};
  // The joining line on row 4 parts the message on row 3 from the fields on rows 5 and 6.
  f.window.texts = double_box(7, 36, kBorder, {{4, Join::double_line}});
  f.window.texts.push_back({2, 13, "*** GROUP ***"});
  f.window.texts.push_back({5, 4, "Desc."});
  f.window.texts.push_back({6, 4, "Unit"});
  f.window.displays = {
      {3, 4, bind(ctx.MESSAGE), Format::Text(30), kMessage},
  };
  // Index into the displays above; a display inserted before the message would shift it.
  f.message_display = 0;

  // Left-justifying drops leading blanks, so "  PIPE" is kept as "PIPE".
  auto entry = [](int row, int col, FieldRef var, Format format) {
    return FieldSpec{.kind = FieldKind::entry, .row = row, .col = col, .var = var, .format = format,
                     .attr = kField, .edit_attr = kEditing, .left_justify = true};
  };
  // 1 first sentinel, 2 description, 3 unit, 4 write field, 5 delete
  // confirmation.
  f.fields = {
      first_sentinel(3, 34),
      {entry(5, 14, bind(ctx.QVG.DESC), Format::Text(20)), {.required = true, .duplicate_key = QVG::QVGRP}},
      {entry(6, 14, bind(ctx.QVG.UNIT), Format::Text(4))},
      write_field(6, 18),
      delete_pause(6, 18),
  };
  f.help = {"Group",
            {
                heading("The fields"),
                {"Desc.",
                 "the group's name, required; one another group has is refused with "
                 "\"DUPLICATE NOT ALLOWED\""},
                {"Unit", "the unit that the group's cost items take; may be blank"},
            }};
  return f;
}

// The form points into ctx, so it is built afresh for each call and ctx must outlive the run.
void UPDGRPS(Context& ctx) { run_form(ctx, group_form(ctx)); }
