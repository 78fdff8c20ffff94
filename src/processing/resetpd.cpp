// The period reset's run: every cost item has its period quantity and amount
// set to zero and is rewritten; its to-date figures and every other field
// stay. What each item held for the period, when it was not zero, is kept
// first as a closed period (QVCLOSE.DAT) under the reset's number, date and
// time. The whole file is reset as one batch run (batch_run.h): a run that
// stops part-way has reset no item and closed no period.
//
// Since nobody sees the file until the batch commits, the order in which the
// items are reset cannot show, and the two fields are zeroed in every item
// by one statement of the engine: each page of the file is then read and
// written once, where a pass in item order comes back to a page for every
// item on it and brings each record through the buffer. The closings are one
// statement as well.

#include "processing/resetpd.h"

#include "processing/batch_run.h"
#include "screen/double_box.h"

namespace {

WindowSpec standby_window() {
  WindowSpec w{.rows = 5, .cols = 37, .attr = on(yellow, magenta)};
  w.painted = {{2, 13, 1, 15, on(yellow, magenta, true)}};
  w.texts = double_box(5, 37, on(black, magenta), {{3, Join::double_line}});
  w.texts.push_back({2, 13, "PLEASE STANDBY"});
  w.texts.push_back({4, 5, "PERIOD AMOUNTS BEING RESET..."});
  return w;
}

}  // namespace

void RESETPD(Context& ctx) {
  KeyedFile& items = ctx.QVMASTER;
  KeyedFile& closed = ctx.QVCLOSE;
  auto reset = [&]() -> const KeyedFile* {
    QVC& closing = ctx.QVC;
    const std::int32_t run = next_run_number(closed, QVC::QVCRUN, closing.RUN);
    if (run == 0) return &closed;
    closing.RUN = run;
    closing.RSTDAT = ctx.clock.today();
    closing.RSTTIM = ctx.clock.time_of_day();
    Selection open_periods;
    open_periods.nonzero = {&ctx.QVM.PDQTY, &ctx.QVM.PDAMT};
    closed.add_each_from(items, open_periods);
    if (closed.error_code() != 0) return &closed;
    items.zero_each({&ctx.QVM.PDQTY, &ctx.QVM.PDAMT});
    return items.error_code() == 0 ? nullptr : &items;
  };
  // Every item on file was rewritten.
  run_batch(ctx, standby_window(), reset, [&] { return "Period reset: " + counted(items.records(), "item"); });
}
