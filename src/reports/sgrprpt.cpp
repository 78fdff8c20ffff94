// The single group report: the cost items of the group in REPORT_GROUP (all
// 20 characters equal), with their totals and the group's average unit cost.
//
// The items of a group lie together in the group key's order, among the
// items whose group differs from it only in letter case (the key folds case,
// the selection does not). The report starts at the first of those and stops
// after the last of them, so it reads the group, not the whole file, and
// prints exactly what a pass over every record would select.

#include "base/text.h"
#include "report_run/report.h"
#include "reports/reports.h"

namespace {

constexpr int kBody = 55;

Band page_header(const Text<20>& report_group) {
  return page_header_band({
      line(79, {field(1, Format::Text(20), report_group), text(32, "***  GROUP COST  ***"),
                field(72, Format::Date8(), PageDate{})}),
      blank(),
      line(30, {text(1, "DATE"), text(11, "NUMBER"), text(20, "DESCRIPTION")}),
      line(79, {text(20, "UNIT"), text(28, "PERIOD QTY"), text(42, "PERIOD AMT"), text(56, "TODATE QTY"),
                text(70, "TODATE AMT")}),
      line(79, {text(1, rule(79))}),
  });
}

// What the report uses of each item.
std::vector<FieldRef> fields_read(const QVM& m) {
  return {m.GRP, m.DAT, m.NUM, m.DESC, m.UNIT, m.PDQTY, m.PDAMT, m.TDQTY, m.TDAMT};
}

Band detail_band(const QVM& m) {
  return Band({
      line(44, {field(1, Format::Date8(), m.DAT), field(11, Format::Text(7), m.NUM), field(20, Format::Text(25), m.DESC)}),
      line(80, {field(20, Format::Text(4), m.UNIT), field(27, Format::Dec12(), m.PDQTY),
                field(40, Format::Dec13(), m.PDAMT), field(55, Format::Dec12(), m.TDQTY),
                field(68, Format::Dec13(), m.TDAMT)}),
  });
}

struct Figures {
  Total period_quantity, period_amount, todate_quantity, todate_amount;
  double average = 0;
};

Band total_band(const Figures& f) {
  return Band({
      blank(),
      line(80, {text(11, "***  TOTALS"), field(26, Format::Dec12(), f.period_quantity),
                field(39, Format::Dec14(), f.period_amount), field(54, Format::Dec13(), f.todate_quantity),
                field(67, Format::Dec14(), f.todate_amount)}),
      blank(),
      line(80, {text(11, "***  AVERAGE UNIT COST"), field(67, Format::Dec14(), f.average)}),
  });
}

// Key order of group texts: letters folded to capitals, every other
// character by its code.
int compare_folded(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(to_upper(a[i])), y = static_cast<unsigned char>(to_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The next item of the chosen group; false when the group is done.
bool read_ahead_in_group(Context& ctx, Report& report) {
  while (report.read_ahead(ctx.QVMASTER)) {
    if (ctx.QVM.GRP == ctx.REPORT_GROUP) return true;
    if (compare_folded(ctx.QVM.GRP.view(), ctx.REPORT_GROUP.view()) > 0) return false;
  }
  return false;
}

}  // namespace

void SGRPRPT(Context& ctx) {
  Figures figures;
  Band detail = detail_band(ctx.QVM);
  Band totals = total_band(figures);
  Band cr;

  Report report(ctx, kBody, page_header(ctx.REPORT_GROUP));
  report.reads(ctx.QVMASTER, fields_read(ctx.QVM));
  const QVM& m = ctx.QVM;
  report.rows({{&detail,
                {{"GROUP", ctx.REPORT_GROUP}, {"DATE", m.DAT}, {"NUMBER", m.NUM}, {"DESCRIPTION", m.DESC},
                 {"UNIT", m.UNIT}, {"PERIOD QTY", m.PDQTY}, {"PERIOD AMT", m.PDAMT}, {"TODATE QTY", m.TDQTY},
                 {"TODATE AMT", m.TDAMT}}}});
  report.send(cr);
  ctx.QVM.GRP = ctx.REPORT_GROUP;
  ctx.QVMASTER.set_at(QVM::QVMGRP);
  report.date_page();
  bool more = read_ahead_in_group(ctx, report);
  report.date_page();
  report.open();
  if (more) {
    report.print(cr);
    while (more) {
      report.print(detail);
      figures.period_quantity.add(ctx.QVM.PDQTY);
      figures.period_amount.add(ctx.QVM.PDAMT);
      figures.todate_quantity.add(ctx.QVM.TDQTY);
      figures.todate_amount.add(ctx.QVM.TDAMT);
      report.date_page();
      more = read_ahead_in_group(ctx, report);
    }
    report.print(cr);
  }
  figures.average = unit_cost(figures.todate_amount.value(), figures.todate_quantity.value());
  report.print(totals);
  report.close();
}
