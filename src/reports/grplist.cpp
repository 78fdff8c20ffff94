// The group listing: every group with its unit, one line a group, in group
// order.

#include "report_run/detail_pass.h"
#include "reports/reports.h"

namespace {

constexpr int kBody = 55;

Band page_header() {
  return page_header_band({
      line(52, {text(30, "***  GROUP LISTING  ***")}),
      line(44, {field(37, Format::Date8(), PageDate{})}),
      blank(),
      line(54, {text(28, "DESCRIPTION"), text(51, "UNIT")}),
      line(54, {text(28, rule(27))}),
  });
}

Band detail_band(const QVG& g) {
  return Band({line(54, {field(28, Format::Text(20), g.DESC), field(51, Format::Text(4), g.UNIT)})});
}

}  // namespace

void GRPLIST(Context& ctx) {
  Band detail = detail_band(ctx.QVG);
  run_listing(ctx, ctx.QVGROUP, QVG::QVGRP, {ctx.QVG.DESC, ctx.QVG.UNIT}, kBody, page_header(), detail,
              {{"DESCRIPTION", ctx.QVG.DESC}, {"UNIT", ctx.QVG.UNIT}});
}
