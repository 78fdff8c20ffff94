// Transactions by reference: the journal grouped by reference, each group
// with its heading, one line per transaction and its amount total, and the
// report total at the end.

#include "report_run/report.h"
#include "reports/reports.h"

namespace {

// Body lines of a page: the journal test prints ten of them on its one page and then expects
// footer(45).
constexpr int kBody = 55;

Band page_header() {
  return page_header_band({
      line(79, {text(24, "***  TRANSACTIONS BY REFERENCE  ***"), field(72, Format::Date8(), PageDate{})}),
      blank(),
      line(9, {text(1, "REFERENCE")}),
      line(79, {text(5, "ENTRY"), text(12, "ITEM#"), text(21, "DESCRIPTION"), text(47, "UNIT"), text(58, "QUANTITY"),
                text(74, "AMOUNT")}),
      line(79, {text(1, rule(79))}),
  });
}

// What the report uses of each transaction.
std::vector<FieldRef> fields_read(const QVT& t) { return {t.REF, t.NTRY, t.ITMNO, t.ITMDSC, t.UNIT, t.QTY, t.AMT}; }

Band heading_band(const Text<20>& saved_reference) {
  return Band({line(20, {field(1, Format::Text(20), saved_reference)})});
}

Band detail_band(const QVT& t) {
  return Band({
      line(80, {field(6, Format::Num4(), t.NTRY), field(12, Format::Text(7), t.ITMNO),
                field(21, Format::Text(25), t.ITMDSC), field(47, Format::Text(4), t.UNIT),
                field(55, Format::Dec12(), t.QTY), field(68, Format::Dec13(), t.AMT)}),
  });
}

// The total starts at column 67 and the detail amount at 68, but both end at column 80, so their
// decimal points line up and the total has room for one more digit.
Band reference_total_band(const Total& reference_total) {
  return Band({
      line(80, {text(47, "***  TOTAL"), field(67, Format::Dec14(), reference_total)}),
      blank(),
  });
}

Band report_total_band(const Total& report_total) {
  return Band({line(80, {text(47, "***  REPORT TOTAL"), field(67, Format::Dec14(), report_total)})});
}

}  // namespace

void TRNREFRPT(Context& ctx) {
  Text<20> saved_reference;
  Total reference_total, report_total;
  // The bands point at these variables, which are still empty here; each print shows what they
  // hold at that moment.
  Band heading = heading_band(saved_reference);
  Band detail = detail_band(ctx.QVT);
  Band group_total = reference_total_band(reference_total);
  Band totals = report_total_band(report_total);

  Report report(ctx, kBody, page_header());
  report.reads(ctx.QVTRANS, fields_read(ctx.QVT));
  const QVT& t = ctx.QVT;
  report.rows({{&heading, {{"REFERENCE", saved_reference}}},
               {&detail,
                {{"ENTRY", t.NTRY}, {"ITEM#", t.ITMNO}, {"DESCRIPTION", t.ITMDSC}, {"UNIT", t.UNIT},
                 {"QUANTITY", t.QTY}, {"AMOUNT", t.AMT}}}});
  // With an empty journal the loop is skipped and only the report total, 0.00, is printed.
  bool more = report.start(ctx.QVTRANS, QVT::QVTRNRF);
  while (more) {
    saved_reference = ctx.QVT.REF;
    reference_total.reset();
    report.print(heading);
    do {
      report.print(detail);
      reference_total.add(ctx.QVT.AMT);
      // Adds the amount itself, not the finished group total. As each sum is rounded, the two can
      // differ: in the journal test the groups end at -20.50 and 150.26, together 129.76, but the
      // report total is 129.75.
      report_total.add(ctx.QVT.AMT);
      more = report.advance(ctx.QVTRANS);
    } while (more && ctx.QVT.REF == saved_reference);
    // The record may already belong to the next group here, so this band must show only
    // reference_total.
    report.print(group_total);
  }
  report.print(totals);
  report.close();
}
