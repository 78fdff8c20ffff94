#pragma once
/// A locator table for the tests of the scrolling table: a transaction
/// table whose 4-character locator, read as a whole number, goes into
/// QVT:NTRY. Its window has the real table's geometry; only the headings are
/// left out. The form is the caller's. (The cost item table's tests use the
/// real one, tables/mastabl.h.)

#include <functional>
#include <string>

#include "frame/context.h"
#include "screen/format.h"
#include "screen/double_box.h"
#include "tables/scrolling_table.h"

inline TableSpec entry_locator_table(Context& ctx, std::function<void(Context&)> form) {
  TableSpec t;
  t.file = &ctx.QVTRANS;
  t.key = QVT::QVTRN;
  t.form = std::move(form);
  t.window = {.rows = 23, .cols = 67, .attr = 0x4e};
  t.window.painted = {{5, 3, 18, 63, 0x70}, {2, 4, 1, 4, 0x07}};
  t.window.texts = double_box(23, 67, 0x40, {{4, Join::double_line}});
  t.window.texts.push_back({2, 28, "TRANSACTIONS"});
  t.sentinel_row = 2;
  t.sentinel_col = 8;
  t.list_row = 5;
  t.list_col = 3;
  t.list_width = 63;
  t.columns = {
      {4, bind(ctx.QVT.NTRY), Format::Num4()},
      {9, bind(ctx.QVT.REF), Format::Text(20)},
      {30, bind(ctx.QVT.DAT), Format::Date8()},
      {39, bind(ctx.QVT.QTY), Format::Dec12()},
      {52, bind(ctx.QVT.AMT), Format::Dec13()},
  };
  t.locator_width = 4;
  t.locator_target = [](Context& c, std::string_view text) {
    c.QVT.NTRY = static_cast<std::int16_t>(text_to_whole(text));
  };
  return t;
}
