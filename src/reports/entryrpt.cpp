// Transactions by entry number: the journal in entry number order, each
// transaction on two lines, and the total of the amounts.

#include "report_run/detail_pass.h"
#include "reports/reports.h"

namespace {

constexpr int kBody = 55;

Band page_header() {
  return page_header_band({
      line(79, {text(28, "***  COST TRANSACTIONS  ***"), field(72, Format::Date8(), PageDate{})}),
      blank(),
      line(65, {text(1, "NO."), text(9, "DATE"), text(17, "REFERENCE"), text(39, "ITEM#"), text(48, "UNIT"),
                text(55, "DESCRIPTION")}),
      line(79, {text(55, "QUANTITY"), text(74, "AMOUNT")}),
      line(79, {text(1, rule(79))}),
  });
}

// What the report uses of each transaction.
std::vector<FieldRef> fields_read(const QVT& t) { return {t.NTRY, t.DAT, t.REF, t.ITMNO, t.UNIT, t.ITMDSC, t.QTY, t.AMT}; }

// The band is built once, before a record is read, and its fields refer to the record in the
// context. Each print therefore shows whichever transaction was read last.
Band detail_band(const QVT& t) {
  return Band({
      line(79, {field(1, Format::Num4(), t.NTRY), field(7, Format::Date8(), t.DAT), field(17, Format::Text(20), t.REF),
                field(39, Format::Text(7), t.ITMNO), field(48, Format::Text(4), t.UNIT),
                field(55, Format::Text(25), t.ITMDSC)}),
      line(80, {field(52, Format::Dec12(), t.QTY), field(68, Format::Dec13(), t.AMT)}),
  });
}

Band total_band(const Total& total) {
  return Band({
      blank(),
      line(80, {text(53, "***  TOTAL"), field(67, Format::Dec14(), total)}),
  });
}

}  // namespace

void ENTRYRPT(Context& ctx) {
  // The total is declared before the band that refers to it: that band is built while the sum is
  // zero and prints what has been added by then.
  Total total;
  Band detail = detail_band(ctx.QVT);
  Band totals = total_band(total);

  Report report(ctx, kBody, page_header());
  report.reads(ctx.QVTRANS, fields_read(ctx.QVT));
  const QVT& t = ctx.QVT;
  report.rows({{&detail,
                {{"NO.", t.NTRY}, {"DATE", t.DAT}, {"REFERENCE", t.REF}, {"ITEM#", t.ITMNO}, {"UNIT", t.UNIT},
                 {"DESCRIPTION", t.ITMDSC}, {"QUANTITY", t.QTY}, {"AMOUNT", t.AMT}}}});
  // With no transaction to read, more is false: no detail prints, nothing is added, and the total
  // band still prints with zero.
  const bool more = report.start(ctx.QVTRANS, QVT::QVTRN);
  print_details(report, ctx.QVTRANS, more, detail, [&] { total.add(ctx.QVT.AMT); });
  // The total has to print after the last amount is added and before close ends the report.
  report.print(totals);
  report.close();
}
