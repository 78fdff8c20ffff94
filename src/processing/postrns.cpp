// Posting: every transaction of the journal, in entry number order, is added
// to the cost item it names by number and description and then deleted from
// the journal; a transaction whose item is not on file stays for the next
// run. The whole journal is posted as one batch run (batch_run.h): a run
// that stops part-way, however it stops, has posted nothing, so no
// transaction is ever added twice or lost.

#include "processing/postrns.h"

#include "data/file_error.h"
#include "processing/batch_run.h"
#include "screen/double_box.h"

namespace {

WindowSpec posting_window() {
  WindowSpec w{.rows = 3, .cols = 26, .attr = on(yellow, red)};
  w.painted = {{2, 4, 1, 21, on(yellow, red, true)}};
  w.texts = double_box(3, 26, on(black, red));
  w.texts.push_back({2, 4, "POSTING TRANSACTIONS"});
  return w;
}

}  // namespace

void POSTRNS(Context& ctx) {
  QVM& item = ctx.QVM;
  const QVT& entry = ctx.QVT;
  long posted = 0, left = 0;
  const bool done = run_batch(ctx, posting_window(), [&]() -> const KeyedFile* {
    posted = left = 0;
    ctx.QVTRANS.set(QVT::QVTRN);
    for (;;) {
      ctx.QVTRANS.next();
      if (ctx.QVTRANS.error_code() == file_error::not_available) return nullptr;  // the end of the journal
      if (ctx.QVTRANS.error_code() != 0) return &ctx.QVTRANS;
      item.NUM = entry.ITMNO;
      item.DESC = entry.ITMDSC;
      ctx.QVMASTER.get(QVM::QVMAST);
      // No such item: the transaction waits for the next run.
      if (ctx.QVMASTER.error_code() == file_error::not_found) {
        ++left;
        continue;
      }
      if (ctx.QVMASTER.error_code() != 0) return &ctx.QVMASTER;
      // One transaction at a time, in this order: an item posted to several
      // times ends with the sums the journal gives in entry order, and the
      // date of its last entry.
      item.PDQTY += entry.QTY;
      item.PDAMT += entry.AMT;
      item.TDQTY += entry.QTY;
      item.TDAMT += entry.AMT;
      item.DAT = entry.DAT;
      ctx.QVMASTER.put();
      if (ctx.QVMASTER.error_code() != 0) return &ctx.QVMASTER;
      // The delete leaves the journal between the deleted transaction and
      // the next, so the next read returns the one that followed it.
      ctx.QVTRANS.erase();
      if (ctx.QVTRANS.error_code() != 0) return &ctx.QVTRANS;
      ++posted;
    }
  });
  if (done)
    ctx.screen.set_status(counted(posted, "transaction") + " posted, " + std::to_string(left) +
                          " left in the journal");
}
