// The period reset's run: every cost item, in item order, has its period
// quantity and amount set to zero and is rewritten; its to-date figures and
// every other field stay. The whole file is reset as one batch run
// (batch_run.h): a run that stops part-way has reset no item.

#include "processing/resetpd.h"

#include "data/file_error.h"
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
    items.set(QVM::QVMAST);
    for (;;) {
      items.next();
      if (items.error_code() == file_error::not_available) return nullptr;  // the last item is done
      if (items.error_code() != 0) {
        // A record that cannot be read keeps its totals and the reset goes
        // on past it; a failure that ended the batch ends the run.
        if (!ctx.engine.in_batch()) return &items;
        items.skip(1);
        continue;
      }
      ctx.QVM.PDQTY = 0;
      ctx.QVM.PDAMT = 0;
      // No key field changes, so the order the reads follow stays as it is.
      items.put();
      if (items.error_code() != 0) return &items;
    }
  });
}
