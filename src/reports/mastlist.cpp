// The cost item listing: every cost item with all its fields, two lines an
// item, in item order.

#include "report_run/detail_pass.h"
#include "reports/reports.h"

namespace {

constexpr int kBody = 55;

// page_header_band puts three line feeds before these five lines, so the header takes 8 lines of
// the page; a line added here has to come off kBody to keep pages at 66.
Band page_header() {
  return page_header_band({
      line(78, {text(28, "***  COST ITEM LISTING  ***"), field(71, Format::Date8(), PageDate{})}),
      blank(),
      line(69, {text(1, "NUMBER"), text(10, "DESCRIPTION"), text(36, "UNIT"), text(42, "GROUP"), text(66, "DATE")}),
      line(78, {text(25, "PERIOD QTY"), text(39, "PERIOD AMT"), text(55, "TODATE QTY"), text(69, "TODATE AMT")}),
      line(78, {text(1, rule(78))}),
  });
}

// What the listing shows of each item.
std::vector<FieldRef> fields_read(const QVM& m) {
  return {m.NUM, m.DESC, m.UNIT, m.GRP, m.DAT, m.PDQTY, m.PDAMT, m.TDQTY, m.TDAMT};
}

// Both lines are one band, so an item is not split between pages: after 27 items one body line
// stays empty.
Band detail_band(const QVM& m) {
  return Band({
      line(71, {field(1, Format::Text(7), m.NUM), field(10, Format::Text(25), m.DESC), field(36, Format::Text(4), m.UNIT),
                field(42, Format::Text(20), m.GRP), field(64, Format::Date8(), m.DAT)}),
      line(79, {field(24, Format::Dec12(), m.PDQTY), field(37, Format::Dec13(), m.PDAMT),
                field(54, Format::Dec12(), m.TDQTY), field(67, Format::Dec13(), m.TDAMT)}),
  });
}

}  // namespace

// run_listing does the whole run, from the first record to the footer, with no total band. An
// empty file therefore gives one page with header and footer and nothing between.
void MASTLIST(Context& ctx) {
  Band detail = detail_band(ctx.QVM);
  const QVM& m = ctx.QVM;
  run_listing(ctx, ctx.QVMASTER, QVM::QVMAST, fields_read(m), kBody, page_header(), detail,
              {{"NUMBER", m.NUM}, {"DESCRIPTION", m.DESC}, {"UNIT", m.UNIT}, {"GROUP", m.GRP}, {"DATE", m.DAT},
               {"PERIOD QTY", m.PDQTY}, {"PERIOD AMT", m.PDAMT}, {"TODATE QTY", m.TDQTY}, {"TODATE AMT", m.TDAMT}});
}
