#include "tables_and_forms/histabl.h"

#include "base/keys.h"
#include "context/context.h"
#include "screen/double_box.h"

namespace {

// Both tables: light cyan on blue, the list black on grey as in every
// table, the title in yellow.
constexpr Attr kWindow = 0x1b;
constexpr Attr kList = 0x70;
constexpr Attr kTitle = 0x1e;

// The columns both tables share, at the same places.
constexpr int kPostedCol = 4, kEntryCol = 13, kDateCol = 18, kRefCol = 27;

/// A history table's frame: `cols` wide, the list `list_width` wide from
/// column 3, the title's painted area and the headings both share.
TableSpec history_frame(int cols, int list_width, PaintedArea title) {
  TableSpec t;
  t.read_only = true;
  t.window = {.rows = 23, .cols = cols, .attr = kWindow};
  t.window.painted = {
      {5, 3, 18, list_width, kList},  // the list
      title,
  };
  t.window.texts = double_box(23, cols, kWindow, {{4, Join::double_line}});
  t.window.texts.insert(t.window.texts.end(), {
                                                  {3, kPostedCol, "Posted"},
                                                  {3, kEntryCol, "No."},
                                                  {3, kDateCol, "Date"},
                                                  {3, kRefCol, "Reference"},
                                              });
  t.help.lines = {
      {"Esc", "back to the table it was opened from"},
      {"Ctrl+Esc", "back to the table it was opened from, at once"},
  };
  t.sentinel_row = 2;
  t.sentinel_col = cols - 1;
  t.list_row = 5;
  t.list_col = 3;
  t.list_width = list_width;
  return t;
}

// What a closed period's row says where a transaction has its reference.
const char kPeriodClosed[] = "Period closed       ";

}  // namespace

TableSpec item_history_table(Context& ctx) {
  // 23 rows by 75 columns; the title with the item's number and
  // description.
  TableSpec t = history_frame(75, 71, {2, 3, 1, 46, kTitle});
  t.help.name = "Item history";
  t.help.lines.insert(t.help.lines.begin(),
                      heading("Its posted transactions, newest first, then its closed periods"));
  t.file = &ctx.QVHIST;
  t.key = QVH::QVHITM;
  t.then_file = &ctx.QVCLOSE;
  t.then_key = QVC::QVCITM;
  t.window.texts.insert(t.window.texts.end(), {
                                                  {2, 4, "HISTORY OF"},
                                                  {3, 52, "Quantity"},
                                                  {3, 68, "Amount"},
                                              });
  t.window.displays = {
      {2, 15, bind(ctx.QVM.NUM), Format::Text(7)},
      {2, 23, bind(ctx.QVM.DESC), Format::Text(25)},
  };
  t.columns = {
      {kPostedCol, bind(ctx.QVH.PSTDAT), Format::Date8()},  // Posted
      {kEntryCol, bind(ctx.QVH.NTRY), Format::Num4()},      // No.
      {kDateCol, bind(ctx.QVH.DAT), Format::Date8()},       // Date
      {kRefCol, bind(ctx.QVH.REF), Format::Text(20)},       // Reference
      {48, bind(ctx.QVH.QTY), Format::Dec12()},             // Quantity
      {61, bind(ctx.QVH.AMT), Format::Dec13()},             // Amount
  };
  // A closed period: the reset's date, and what the period held.
  t.then_columns = {
      {kPostedCol, bind(ctx.QVC.RSTDAT), Format::Date8()},
      {kRefCol, FieldRef(FieldRef::TextSpan{kPeriodClosed, 20}), Format::Text(20)},
      {48, bind(ctx.QVC.PDQTY), Format::Dec12()},
      {61, bind(ctx.QVC.PDAMT), Format::Dec13()},
  };
  return t;
}

TableSpec posting_history_table(Context& ctx) {
  // 23 rows by 80 columns, the whole width of the screen: the item as well.
  TableSpec t = history_frame(80, 77, {2, 30, 1, 21, kTitle});
  t.help.name = "Posted transactions";
  t.help.lines.insert(t.help.lines.begin(), heading("Every posted transaction, newest posting first"));
  t.file = &ctx.QVHIST;
  t.key = QVH::QVHRUN;
  t.window.texts.insert(t.window.texts.end(), {
                                                  {2, 31, "POSTED TRANSACTIONS"},
                                                  {3, 48, "Item"},
                                                  {3, 59, "Quantity"},
                                                  {3, 74, "Amount"},
                                              });
  t.columns = {
      {kPostedCol, bind(ctx.QVH.PSTDAT), Format::Date8()},  // Posted
      {kEntryCol, bind(ctx.QVH.NTRY), Format::Num4()},      // No.
      {kDateCol, bind(ctx.QVH.DAT), Format::Date8()},       // Date
      {kRefCol, bind(ctx.QVH.REF), Format::Text(20)},       // Reference
      {48, bind(ctx.QVH.ITMNO), Format::Text(7)},           // Item
      {55, bind(ctx.QVH.QTY), Format::Dec12()},             // Quantity
      {67, bind(ctx.QVH.AMT), Format::Dec13()},             // Amount
  };
  return t;
}

void ITEMHIST(Context& ctx) {
  // The item's entries: those whose key starts with its number and
  // description.
  ctx.QVH.ITMNO = ctx.QVM.NUM;
  ctx.QVH.ITMDSC = ctx.QVM.DESC;
  ctx.QVHIST.limit(QVH::QVHITM, 2);
  ctx.QVC.NUM = ctx.QVM.NUM;
  ctx.QVC.DESC = ctx.QVM.DESC;
  ctx.QVCLOSE.limit(QVC::QVCITM, 2);
  run_table(ctx, item_history_table(ctx));
  ctx.QVHIST.limit(QVH::QVHITM, 0);
  ctx.QVCLOSE.limit(QVC::QVCITM, 0);
}

void POSTHIST(Context& ctx) { run_table(ctx, posting_history_table(ctx)); }
