// The period reset's run: every cost item has its period quantity and amount
// set to zero and is rewritten; its to-date figures and every other field
// stay. The whole file is reset as one batch run (batch_run.h): a run that
// stops part-way has reset no item.
//
// Since nobody sees the file until the batch commits, the order in which the
// items are rewritten cannot show, and they are taken in the order they lie
// in the file rather than in item order: each page of the file is then read
// and written once, where item order comes back to a page for every item on
// it.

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
  run_batch(ctx, standby_window(), [&]() -> const KeyedFile* {
    items.rewrite_each([&] {
      ctx.QVM.PDQTY = 0;
      ctx.QVM.PDAMT = 0;
      return true;
    });
    return items.error_code() == 0 ? nullptr : &items;
  });
}
