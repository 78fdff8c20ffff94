// The cost report by item: every cost item with its period and to-date
// figures, grouped by item number (items of one number with different
// descriptions form one group), each group with its amount totals and the
// unit cost of its to-date figures, and the report totals at the end.

#include "report_run/report.h"
#include "reports/reports.h"

namespace {

constexpr int kBody = 54;

Band page_header() {
  return page_header_band({
      line(78, {text(31, "***  COST REPORT  ***"), field(71, Format::Date8(), PageDate{})}),
      blank(),
      line(6, {text(1, "NUMBER")}),
      line(78, {text(10, "DATE"), text(18, "DESCRIPTION"), text(44, "UNIT"), text(53, "PERIOD QTY"),
                text(69, "TODATE QTY")}),
      line(78, {text(53, "PERIOD AMT"), text(69, "TODATE AMT")}),
      line(78, {text(1, rule(78))}),
  });
}

// The unit is the group's first record's: the band prints as the group starts.
Band heading_band(const Text<7>& saved_number, const double& item_quantity, const QVM& m) {
  return Band({line(34, {field(1, Format::Text(7), saved_number), field(18, Format::Dec12(), item_quantity),
                         field(31, Format::Text(4), m.UNIT)})});
}

// What the report uses of each item.
std::vector<FieldRef> fields_read(const QVM& m) {
  return {m.NUM, m.DAT, m.DESC, m.UNIT, m.PDQTY, m.TDQTY, m.PDAMT, m.TDAMT};
}

Band detail_band(const QVM& m) {
  return Band({
      line(79, {field(8, Format::Date8(), m.DAT), field(18, Format::Text(25), m.DESC), field(44, Format::Text(4), m.UNIT),
                field(52, Format::Dec12(), m.PDQTY), field(68, Format::Dec12(), m.TDQTY)}),
      line(79, {field(51, Format::Dec13(), m.PDAMT), field(67, Format::Dec13(), m.TDAMT)}),
  });
}

Band item_total_band(const Total& period_amount, const Total& todate_amount, const double& unit) {
  return Band({
      blank(),
      line(79, {text(30, "***  TOTAL AMOUNTS"), field(51, Format::Dec13(), period_amount),
                field(66, Format::Dec14(), todate_amount)}),
      line(79, {text(30, "***  UNIT COST"), field(66, Format::Dec14(), unit)}),
      blank(),
  });
}

Band report_total_band(const Total& period_amount, const Total& todate_amount) {
  return Band({line(79, {text(30, "***  REPORT TOTALS"), field(50, Format::Dec14(), period_amount),
                         field(65, Format::Dec15(), todate_amount)})});
}

}  // namespace

void FLITMCOSRPT(Context& ctx) {
  Text<7> saved_number;
  double item_quantity = 0, unit = 0;
  Total item_period, item_todate, report_period, report_todate;
  Band heading = heading_band(saved_number, item_quantity, ctx.QVM);
  Band detail = detail_band(ctx.QVM);
  Band item_totals = item_total_band(item_period, item_todate, unit);
  Band totals = report_total_band(report_period, report_todate);

  Report report(ctx, kBody, page_header());
  report.reads(ctx.QVMASTER, fields_read(ctx.QVM));
  const QVM& m = ctx.QVM;
  report.rows({{&heading, {{"NUMBER", saved_number}}},
               {&detail,
                {{"DATE", m.DAT}, {"DESCRIPTION", m.DESC}, {"UNIT", m.UNIT}, {"PERIOD QTY", m.PDQTY},
                 {"TODATE QTY", m.TDQTY}, {"PERIOD AMT", m.PDAMT}, {"TODATE AMT", m.TDAMT}}}});
  bool more = report.start(ctx.QVMASTER, QVM::QVMAST);
  while (more) {
    saved_number = ctx.QVM.NUM;
    item_period.reset();
    item_todate.reset();
    item_quantity = round2(ctx.QVM.TDQTY);
    report.print(heading);
    do {
      report.print(detail);
      item_period.add(ctx.QVM.PDAMT);
      report_period.add(ctx.QVM.PDAMT);
      item_todate.add(ctx.QVM.TDAMT);
      report_todate.add(ctx.QVM.TDAMT);
      more = report.advance(ctx.QVMASTER);
    } while (more && ctx.QVM.NUM == saved_number);
    unit = unit_cost(item_todate.value(), item_quantity);
    report.print(item_totals);
  }
  report.print(totals);
  report.close();
}
