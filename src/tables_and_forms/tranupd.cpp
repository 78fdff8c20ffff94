#include "tables_and_forms/tranupd.h"

#include <cstdint>
#include <limits>

#include "context/context.h"
#include "screen/double_box.h"
#include "tables_and_forms/mastabl.h"

namespace {

constexpr Attr kWindow = 0x1e;   // yellow on blue
constexpr Attr kBorder = 0x12;   // green on blue
constexpr Attr kMessage = 0x1f;  // white on blue
constexpr Attr kField = 0x1b;    // light cyan on blue
constexpr Attr kEditing = 0x70;  // black on light grey

// Indexes into the window's display-only fields.
enum Display { message, item_number, unit, description };

// Proposals for a new transaction. Each add form uses up an entry number,
// written or not. At the top of the entry key's range the proposal stays on
// 32,767 instead of turning negative; when that number is taken, the
// duplicate check asks for a free one.
void propose(Context& ctx) {
  if (ctx.LAST_ENTRY < std::numeric_limits<std::int16_t>::max()) ++ctx.LAST_ENTRY;
  ctx.QVT.NTRY = ctx.LAST_ENTRY;
  ctx.QVT.REF = ctx.LAST_REF;
  ctx.QVT.DAT = ctx.LAST_DATE;
  ctx.QVT.ITMNO = ctx.LAST_ITEM;
}

// The transaction's copy of the item's description and unit, and the
// item's displays, follow the cost item record in the item buffer: after a
// look-up, the item picked.
void derive(Context& ctx) {
  ctx.QVT.UNIT = ctx.QVM.UNIT;
  ctx.QVT.ITMDSC = ctx.QVM.DESC;
}

void refresh(Context&, Window& window) {
  window.display_value(item_number);
  window.display_value(unit);
  window.display_value(description);
}

// A new transaction's values become the next one's proposals.
void before_write(Context& ctx) {
  if (ctx.ACTION != action::add) return;
  ctx.LAST_ENTRY = ctx.QVT.NTRY;
  ctx.LAST_REF = ctx.QVT.REF;
  ctx.LAST_DATE = ctx.QVT.DAT;
  ctx.LAST_ITEM = ctx.QVT.ITMNO;
}

}  // namespace

FormSpec transaction_form(Context& ctx) {
  FormSpec f;
  f.file = &ctx.QVTRANS;

  f.window = {.rows = 14, .cols = 38, .attr = kWindow};
  f.window.texts = double_box(14, 38, kBorder,
                              {{4, Join::double_line}, {8, Join::single_line}, {11, Join::single_line}});
  f.window.texts.insert(f.window.texts.end(), {
      {2, 11, "*** TRANSACTION ***"},
      {5, 5, "Entry No."},
      {6, 5, "Date"},
      {7, 5, "Rererence"},
      {9, 5, "ITEM NO."},
      {9, 27, "UNIT"},
      {10, 5, "DESC"},
      {12, 5, "Quantity"},
      {13, 5, "Amount"},
  });
  f.window.displays = {
      {3, 5, bind(ctx.MESSAGE), Format::Text(30), kMessage},
      {9, 14, bind(ctx.QVT.ITMNO), Format::Text(7), kField},
      {9, 32, bind(ctx.QVT.UNIT), Format::Text(4), kField},
      {10, 11, bind(ctx.QVT.ITMDSC), Format::Text(25), kField},
  };
  f.message_display = message;

  auto entry = [](int row, int col, FieldRef var, Format format) {
    return FieldSpec{.kind = FieldKind::entry, .row = row, .col = col, .var = var, .format = format,
                     .attr = kField, .edit_attr = kEditing};
  };
  auto in_insert_mode = [](FieldSpec field) {
    field.insert = true;
    return field;
  };
  FieldSpec reference = entry(7, 16, bind(ctx.QVT.REF), Format::Text(20));
  reference.upper = true;
  reference.left_justify = true;

  // The item table opens on the transaction's item. The description in the
  // item buffer is that of the item shown last, often another one: when the
  // exact read finds nothing, the table starts at the first item of the
  // transaction's number, not at whichever item sorts after that
  // description, where Enter would charge the transaction to it.
  const Lookup item{
      .read = [](Context& c) {
        c.QVM.NUM = c.QVT.ITMNO;
        c.QVMASTER.get(QVM::QVMAST);
        if (c.QVMASTER.error_code() != 0) c.QVM.DESC = "";
      },
      .table = MASTABL,
      .take = [](Context& c) { c.QVT.ITMNO = c.QVM.NUM; },
  };

  // 1 first sentinel, 2 entry number, 3 date, 4 reference, 5 item look-up,
  // 6 quantity, 7 amount, 8 write field, 9 delete confirmation.
  f.fields = {
      first_sentinel(10, 36),
      {in_insert_mode(entry(5, 16, bind(ctx.QVT.NTRY), Format::Num4())),
       {.required = true, .duplicate_key = QVT::QVTRN}},
      {entry(6, 16, bind(ctx.QVT.DAT), Format::Date8()), {.required = true}},
      {reference, {.required = true}},
      {{.kind = FieldKind::pass_through, .row = 9, .col = 14, .var = bind(ctx.QVT.ITMNO)}, {.lookup = item}},
      {in_insert_mode(entry(12, 24, bind(ctx.QVT.QTY), Format::Dec12()))},
      {in_insert_mode(entry(13, 23, bind(ctx.QVT.AMT), Format::Dec13()))},
      write_field(13, 36),
      delete_pause(13, 36),
  };
  f.propose = propose;
  f.derive = derive;
  f.refresh = refresh;
  f.before_write = before_write;
  return f;
}

void TRANUPD(Context& ctx) { run_form(ctx, transaction_form(ctx)); }
