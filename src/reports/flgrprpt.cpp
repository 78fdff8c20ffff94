// The group cost report: no line per item; for each cost group its heading,
// the totals of its quantities and amounts and its unit costs, for the period
// and to date, and the report's amount totals at the end.

#include "report_run/report.h"
#include "reports/reports.h"

namespace {

constexpr int kBody = 54;

Band page_header() {
  return page_header_band({
      line(54, {text(28, "***  GROUP COST REPORT  ***")}),
      line(44, {field(37, Format::Date8(), PageDate{})}),
      blank(),
      line(79, {text(1, "DESCRIPTION"), text(26, "PERIOD QTY"), text(41, "PERIOD AMT"), text(55, "TODATE QTY"),
                text(70, "TODATE AMT")}),
      line(79, {text(42, "UNIT COST"), text(71, "UNIT COST")}),
      line(79, {text(1, rule(79))}),
  });
}

// What the report uses of each item.
std::vector<FieldRef> fields_read(const QVM& m) { return {m.GRP, m.UNIT, m.PDQTY, m.PDAMT, m.TDQTY, m.TDAMT}; }

// The unit is the group's first item's, not the group file's.
Band heading_band(const Text<20>& saved_group, const QVM& m) {
  return Band({line(26, {field(1, Format::Text(20), saved_group), field(23, Format::Text(4), m.UNIT)})});
}

struct GroupFigures {
  Total period_quantity, period_amount, todate_quantity, todate_amount;
  double period_unit = 0, todate_unit = 0;
};

Band group_total_band(const GroupFigures& g) {
  return Band({
      line(80, {field(24, Format::Dec13(), g.period_quantity), field(38, Format::Dec14(), g.period_amount),
                field(53, Format::Dec13(), g.todate_quantity), field(67, Format::Dec14(), g.todate_amount)}),
      line(80, {field(38, Format::Dec14(), g.period_unit), field(67, Format::Dec14(), g.todate_unit)}),
  });
}

Band report_total_band(const Total& period_amount, const Total& todate_amount) {
  return Band({
      blank(),
      line(80, {text(18, "***  TOTAL AMOUNTS"), field(38, Format::Dec14(), period_amount),
                field(66, Format::Dec15(), todate_amount)}),
  });
}

}  // namespace

void FLGRPRPT(Context& ctx) {
  Text<20> saved_group;
  GroupFigures group;
  Total report_period, report_todate;
  Band heading = heading_band(saved_group, ctx.QVM);
  Band group_totals = group_total_band(group);
  Band totals = report_total_band(report_period, report_todate);
  Band cr;

  Report report(ctx, kBody, page_header());
  report.reads(ctx.QVMASTER, fields_read(ctx.QVM));
  // A row per group: its heading as it printed, then its figures.
  report.rows({{&heading, {{"DESCRIPTION", saved_group}, {"UNIT", ctx.QVM.UNIT}}},
               {&group_totals,
                {{"PERIOD QTY", group.period_quantity.held()}, {"PERIOD AMT", group.period_amount.held()},
                 {"PERIOD UNIT COST", group.period_unit}, {"TODATE QTY", group.todate_quantity.held()},
                 {"TODATE AMT", group.todate_amount.held()}, {"TODATE UNIT COST", group.todate_unit}}}});
  bool more = report.start(ctx.QVMASTER, QVM::QVMGRP);
  while (more) {
    saved_group = ctx.QVM.GRP;
    group = GroupFigures{};
    report.print(heading);
    do {
      report.print(cr);
      group.period_quantity.add(ctx.QVM.PDQTY);
      group.period_amount.add(ctx.QVM.PDAMT);
      group.todate_quantity.add(ctx.QVM.TDQTY);
      group.todate_amount.add(ctx.QVM.TDAMT);
      report_period.add(ctx.QVM.PDAMT);
      report_todate.add(ctx.QVM.TDAMT);
      more = report.advance(ctx.QVMASTER);
    } while (more && ctx.QVM.GRP == saved_group);
    group.period_unit = unit_cost(group.period_amount.value(), group.period_quantity.value());
    group.todate_unit = unit_cost(group.todate_amount.value(), group.todate_quantity.value());
    report.print(group_totals);
  }
  report.print(totals);
  report.close();
}
