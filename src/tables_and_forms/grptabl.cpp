/*
 * Describes the group list as a TableSpec over QVGROUP in QVGRP key order, with UPDGRPS as its
 * form, and hands it to run_table.
 */
#include "tables_and_forms/grptabl.h"

#include "tables_and_forms/updgrps.h"
#include "context/context.h"
#include "screen/double_box.h"

TableSpec group_table(Context& ctx) {
  TableSpec t;
  // Points into ctx, so ctx must outlive the spec.
  t.file = &ctx.QVGROUP;
  t.key = QVG::QVGRP;
  t.form = UPDGRPS;

  // 22 rows by 31 columns, yellow on brown.
  t.window = {.rows = 22, .cols = 31, .attr = 0x6e};
  t.window.painted = {
      {4, 3, 18, 27, 0x70},  // the list
  };
  t.window.texts = double_box(22, 31, 0x60, {{3, Join::double_line}});
  t.window.texts.push_back({2, 13, "GROUPS"});

  t.sentinel_row = 2;
  t.sentinel_col = 19;
  // Window-relative, counted from 1: a window at screen row 2, column 47 puts the list at row 5,
  // column 49. Keep in step with the painted rectangle.
  t.list_row = 4;
  t.list_col = 3;
  t.list_width = 27;
  t.columns = {
      {4, bind(ctx.QVG.DESC), Format::Text(20)},   // Group
      {25, bind(ctx.QVG.UNIT), Format::Text(4)},   // Unit
  };
  t.help = {"Groups",
            {
                {"Del",
                 "deletes the highlighted group; its form asks for Enter first. Cost items "
                 "that name it keep the name"},
            }};
  return t;
}

void GRPTABL(Context& ctx) { run_table(ctx, group_table(ctx)); }
