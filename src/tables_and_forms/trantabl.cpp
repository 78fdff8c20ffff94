/*
 * Describes the transaction journal as a scrolling list and hands that description to the shared
 * table loop. transaction_table only fills in values; run_table acts on them. The columns and the
 * locator both work through the record buffer ctx.QVT, and the spec points into ctx, so ctx must
 * outlive it.
 */
#include "tables_and_forms/trantabl.h"

#include "base/keys.h"
#include "tables_and_forms/histabl.h"
#include "tables_and_forms/tranupd.h"
#include "context/context.h"
#include "screen/double_box.h"

TableSpec transaction_table(Context& ctx) {
  TableSpec t;
  t.file = &ctx.QVTRANS;
  t.key = QVT::QVTRN;
  t.form = TRANUPD;

  // 23 rows by 67 columns, yellow on red.
  t.window = {.rows = 23, .cols = 67, .attr = 0x4e};
  // Each box is row, column, height, width, attribute. The list box must agree with list_row,
  // list_col and list_width below: rows 5 to 22, columns 3 to 65, inside the frame.
  t.window.painted = {
      {5, 3, 18, 63, 0x70},  // the list
      {2, 40, 1, 1, 0x4f},
      {2, 28, 1, 12, 0x4b},  // the title
      {2, 4, 1, 4, 0x07},    // the locator box
  };
  t.window.texts = double_box(23, 67, 0x40, {{4, Join::double_line}});
  t.window.texts.push_back({2, 28, "TRANSACTIONS"});
  //                         col 4    9                      32        42              58
  t.window.texts.push_back({3, 4, "No.  Reference              Date      Quantity        Amount"});

  // Column 8 is just past the locator box, columns 4 to 7.
  t.sentinel_row = 2;
  t.sentinel_col = 8;
  t.list_row = 5;
  t.list_col = 3;
  t.list_width = 63;
  t.columns = {
      {4, bind(ctx.QVT.NTRY), Format::Num4()},      // No.
      {9, bind(ctx.QVT.REF), Format::Text(20)},     // Reference
      {30, bind(ctx.QVT.DAT), Format::Date8()},     // Date
      {39, bind(ctx.QVT.QTY), Format::Dec12()},     // Quantity
      {52, bind(ctx.QVT.AMT), Format::Dec13()},     // Amount
  };
  t.locator_width = 4;
  // Four characters read as a number give at most 9999: always an entry
  // number.
  t.locator_target = [](Context& c, std::string_view text) {
    // "12" sets NTRY to 12. The cast cannot overflow, since 9999 is below 32767; entries above
    // 9999 are reached by scrolling.
    c.QVT.NTRY = static_cast<std::int16_t>(text_to_whole(text));
  };
  t.help = {"Transactions",
            {
                {"a character",
                 "is typed into the box at the top left (up to 4): the bar goes to the "
                 "transaction of that entry number, or to the next one after it"},
                {"Ins",
                 "adds a transaction: its form proposes the next entry number and the last "
                 "date, reference and item"},
            }};
  // F5: every posted transaction.
  t.keys = {{key::F(5), POSTHIST, false, {"F5", "every posted transaction, newest posting first"}}};
  return t;
}

// The spec is built anew on each call and lives until run_table returns.
void TRANTABL(Context& ctx) { run_table(ctx, transaction_table(ctx)); }
