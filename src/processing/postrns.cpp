// Posting: every transaction of the journal, in entry number order, is added
// to the cost item it names by number and description, kept in the history
// (QVHIST.DAT) with the posting run's number, date and time, and deleted
// from the journal; a transaction whose item is not on file stays for the
// next run. The whole journal is posted as one batch run (batch_run.h): a
// run that stops part-way has posted nothing, so no transaction is ever
// added twice, lost, or kept in both the journal and the history.
//
// The journal holds at most 65,536 transactions, so the run reads it once
// into memory (each transaction's item key, quantity, amount, date and
// record number), adds each item's transactions to it there, in entry
// order, one at a time (floating-point sums depend on their order: the item
// ends with exactly the sums of posting one transaction after the other),
// and writes each item once. The history and the journal's deletes are then
// one statement each, over the transactions whose item is on file.
//
// A sum that is no finite number (an infinite figure put into a file from
// outside, or a sum beyond the largest number) cannot stand for a total: the
// file would refuse a NaN, and an infinite total would take every later
// transaction with it. The item is then added to no further in the run: the
// transaction whose sum it would be and the item's later ones stay in the
// journal, so that what was added is still exactly the sums of posting one
// transaction after the other, and the status line says how many stayed for
// that reason.

#include "processing/postrns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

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

/// The item key's value: the item number and description, as the item key
/// orders them (7 + 25 characters).
using ItemKey = std::array<char, 32>;
static_assert(decltype(QVM::NUM)::size() + decltype(QVM::DESC)::size() == std::tuple_size_v<ItemKey>);

/// One transaction of the journal, as posting needs it.
struct Entry {
  ItemKey item;
  double qty;
  double amt;
  Date dat;
  RecordNumber record;
};

/// The transactions that find their item: those whose item number and
/// description are an item's key.
Selection found_items(Context& ctx) {
  Selection found;
  found.found_in = &ctx.QVMASTER;
  found.key = QVM::QVMAST;
  found.fields = {&ctx.QVT.ITMNO, &ctx.QVT.ITMDSC};
  return found;
}

}  // namespace

void POSTRNS(Context& ctx) {
  QVM& item = ctx.QVM;
  const QVT& entry = ctx.QVT;
  long posted = 0, left = 0, out_of_range = 0;
  auto post = [&]() -> const KeyedFile* {
    posted = left = out_of_range = 0;
    std::vector<Entry> entries;
    ctx.QVTRANS.set(QVT::QVTRN);
    for (;;) {
      ctx.QVTRANS.next();
      if (ctx.QVTRANS.error_code() == file_error::not_available) break;  // the end of the journal
      if (ctx.QVTRANS.error_code() != 0) return &ctx.QVTRANS;
      item.NUM = entry.ITMNO;
      item.DESC = entry.ITMDSC;
      Entry e{{}, entry.QTY, entry.AMT, entry.DAT, ctx.QVTRANS.pointer()};
      const std::string key = ctx.QVMASTER.key_value(QVM::QVMAST);
      std::memcpy(e.item.data(), key.data(), std::min(key.size(), e.item.size()));
      entries.push_back(e);
    }

    // Each item's transactions together, in entry order within the item.
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return entries[a].item < entries[b].item; });

    // The transactions of items on file that stay all the same.
    Selection found = found_items(ctx);
    for (std::size_t first = 0; first < order.size();) {
      const ItemKey& key = entries[order[first]].item;
      std::size_t end = first + 1;
      while (end < order.size() && entries[order[end]].item == key) ++end;
      ctx.QVMASTER.get(QVM::QVMAST, std::string(key.data(), key.size()));
      if (ctx.QVMASTER.error_code() == 0) {
        // One transaction at a time, in this order, as when each is posted
        // on its own; the item takes the date of its last entry.
        std::size_t added = first;
        for (; added < end; ++added) {
          const Entry& e = entries[order[added]];
          const double sums[] = {item.PDQTY + e.qty, item.PDAMT + e.amt, item.TDQTY + e.qty, item.TDAMT + e.amt};
          if (!std::all_of(std::begin(sums), std::end(sums), [](double v) { return std::isfinite(v); })) break;
          item.PDQTY = sums[0];
          item.PDAMT = sums[1];
          item.TDQTY = sums[2];
          item.TDAMT = sums[3];
          item.DAT = e.dat;
        }
        if (added > first) {
          ctx.QVMASTER.put();
          if (ctx.QVMASTER.error_code() != 0) return &ctx.QVMASTER;
        }
        posted += static_cast<long>(added - first);
        out_of_range += static_cast<long>(end - added);
        for (std::size_t i = added; i < end; ++i) found.except.push_back(entries[order[i]].record);
      } else if (ctx.QVMASTER.error_code() == file_error::not_found) {
        // No such item: its transactions wait for the next run.
        left += static_cast<long>(end - first);
      } else {
        return &ctx.QVMASTER;
      }
      first = end;
    }
    left += out_of_range;
    if (posted == 0) return nullptr;

    // The history of every transaction just added to its item, under this
    // run's number, then those transactions out of the journal.
    QVH& kept = ctx.QVH;
    const std::int32_t run = next_run_number(ctx.QVHIST, QVH::QVHRUN, kept.RUN);
    if (run == 0) return &ctx.QVHIST;
    kept.RUN = run;
    kept.PSTDAT = ctx.clock.today();
    kept.PSTTIM = ctx.clock.time_of_day();
    ctx.QVHIST.add_each_from(ctx.QVTRANS, found);
    if (ctx.QVHIST.error_code() != 0) return &ctx.QVHIST;
    ctx.QVTRANS.erase_each(found);
    if (ctx.QVTRANS.error_code() != 0) return &ctx.QVTRANS;
    return nullptr;
  };
  run_batch(ctx, posting_window(), post, [&] {
    std::string done = counted(posted, "transaction") + " posted, " + std::to_string(left) + " left in the journal";
    if (out_of_range) done += " (" + std::to_string(out_of_range) + ": sum out of range)";
    return done;
  });
}
