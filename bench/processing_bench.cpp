// Speed and memory of posting and the period reset, the two runs a user waits
// on. Each runs through its procedure in a child process of its own over a
// copy of the same files, three times; the median wall time and the child's
// peak resident memory are shown beside the time the sqlite3 shell takes for
// the same change made as set-based SQL in one transaction, with the same
// durability (rollback journal, synchronous=EXTRA), the runs of the two ways
// interleaved:
//  - posting: one UPDATE of the items from their grouped transactions, one
//    INSERT of the matched transactions into the history and one DELETE of
//    them from the journal;
//  - the period reset: one INSERT ... SELECT of every item's non-zero period
//    into the closed periods and one UPDATE of every item.
// Both ways must leave the same files. The quantities and amounts are
// multiples of 0.25, so that the shell's grouped sums come out to the bit as
// the program's sums made one transaction at a time.
//
//   processing_bench [items transactions reset_items]
//                    (default 10000 32767 1000000)
//
// Each run keeps a snapshot of the files before it changes them; it is also
// timed without one, and the ratio of the two is shown ("snap ratio").
//
// Posting is also timed over ten times the items and twice the transactions
// (at most 65,535, the journal's limit), the reset over a tenth of its items,
// to show that their memory does not grow with the files.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "context/context.h"
#include "processing/postrns.h"
#include "processing/resetpd.h"
#include "support/capture_printer.h"
#include "support/headless.h"
#include "support/keyed_file_fixture.h"
#include "support/memory_spool.h"
#include "support/temp_dir.h"

namespace {

constexpr int kRuns = 5;
// The journal's entry number is a 16-bit key.
constexpr long kMostTransactions = 65'535;
constexpr const char* kFiles[] = {"QVMASTER.DAT", "QVTRANS.DAT", "QVGROUP.DAT", "QVHIST.DAT", "QVCLOSE.DAT"};

// `items` cost items and `transactions` transactions, each charged to an item
// spread over the file; every transaction finds its item.
bool build_files(const std::string& dir, long items, long transactions) {
  Engine engine(dir);
  QVM m;
  QVT t;
  QVG g;
  QVH h;
  QVC c;
  DataFile<QVM> item_file(engine, m);
  DataFile<QVT> journal(engine, t);
  DataFile<QVG> groups(engine, g);
  DataFile<QVH> history(engine, h);
  DataFile<QVC> closed(engine, c);
  groups.create();
  history.create();
  closed.create();
  return bench::build(engine, item_file, items,
                      [&](long k) {
                        m.NUM = bench::numbered("N%06ld", k);
                        m.DESC = bench::numbered("Cost item %ld", k);
                        m.GRP = bench::numbered("Group %02ld", k % 100);
                        m.UNIT = "EA";
                        m.DAT = 82000 + static_cast<Date>(k % 500);
                        m.PDQTY = (k % 97) * 0.25;
                        m.PDAMT = (k % 1000) * 1.25;
                        m.TDQTY = (k % 89) * 0.5;
                        m.TDAMT = (k % 777) * 3.5;
                      }) &&
         bench::build(engine, journal, transactions, [&](long k) {
           const long charged = (k * 7) % items;
           t.NTRY = static_cast<std::int16_t>(k - transactions / 2);
           t.DAT = 82500 + static_cast<Date>(k % 300);
           t.REF = bench::numbered("INV-%05ld", k % 5000);
           t.ITMNO = bench::numbered("N%06ld", charged);
           t.ITMDSC = bench::numbered("Cost item %ld", charged);
           t.UNIT = "EA";
           t.QTY = (k % 13) * 0.25 - 1;
           t.AMT = (k % 1000) * 0.75;
         });
}

void copy_files(const std::string& from, const std::string& to) {
  for (const char* name : kFiles) {
    std::filesystem::copy_file(from + "/" + name, to + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// One run of `procedure` in a child process over the files in `dir`, with
// the snapshot that runs keep or without it.
bench::ChildRun run_procedure(const std::string& dir, void (*procedure)(Context&), bool snapshot = true) {
  return bench::in_child([&] {
    Engine engine(dir);
    if (!snapshot) engine.keep_snapshots_in("");
    ScriptedKeyboard keys;
    HeadlessDisplay display;
    FixedClock clock(82537);
    CapturePrinter printer;
    MemorySpoolFiles spools;
    Context ctx(keys, display, engine, clock, printer, spools);
    for (KeyedFile* f : {static_cast<KeyedFile*>(&ctx.QVMASTER), static_cast<KeyedFile*>(&ctx.QVTRANS),
                         static_cast<KeyedFile*>(&ctx.QVGROUP), static_cast<KeyedFile*>(&ctx.QVHIST),
                         static_cast<KeyedFile*>(&ctx.QVCLOSE)}) {
      f->open();
    }
    if (procedure) procedure(ctx);
  });
}

// What a file holds, every column but the record number, in key order, one
// row a line: what the two ways must agree on.
std::string items_of(const std::string& dir) {
  return sql_text(
      dir + "/QVMASTER.DAT",
      "SELECT NUM || GRP || DAT || DESC || UNIT || printf('|%!.17g|%!.17g|%!.17g|%!.17g|%!.17g|', PDQTY, "
      "PDAMT, TDQTY, TDAMT, FUTRL) || FUT || hex(key_QVMAST) || hex(key_QVMGRP) FROM QVM "
      "ORDER BY key_QVMAST");
}

std::string journal_of(const std::string& dir) {
  return sql_text(
      dir + "/QVTRANS.DAT",
      "SELECT printf('%d|%d|', NTRY, DAT) || REF || ITMNO || ITMDSC || printf('|%!.17g|%!.17g', QTY, AMT) "
      "FROM QVT ORDER BY key_QVTRN");
}

// The history files, every column but the record number, in key order.
std::string history_of(const std::string& dir) {
  return sql_text(dir + "/QVHIST.DAT",
                  "SELECT printf('%d|%d|%d|%d|%d|', RUN, PSTDAT, PSTTIM, NTRY, DAT) || REF || ITMNO || GPNO || ITMDSC "
                  "|| UNIT || printf('|%!.17g|%!.17g|%!.17g|', QTY, AMT, FUTRL) || FUTS || hex(key_QVHRUN) || "
                  "hex(key_QVHITM) FROM QVH ORDER BY key_QVHRUN") +
         sql_text(dir + "/QVCLOSE.DAT",
                  "SELECT printf('%d|%d|%d|', RUN, RSTDAT, RSTTIM) || NUM || DESC || GRP || "
                  "printf('|%!.17g|%!.17g|', PDQTY, PDAMT) || hex(key_QVCITM) || hex(key_QVCRUN) FROM QVC ORDER BY "
                  "key_QVCRUN");
}

const char* kDurable = "PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA; ";

// The first run's number in a key, from the newest down: 1 with its sign bit
// flipped, every byte inverted.
#define QV_FIRST_RUN "x'7FFFFFFE'"

// Posting as set-based SQL: the item key is the item number and description
// with a-z in capitals, which upper() gives for these texts; the date is that
// of the highest entry posted to the item. The history's keys are the run
// (the first one) before the entry number, after the item key for the
// second. Every blob made with || is text until cast back.
const char* kPostingSql =
    "ATTACH 'QVTRANS.DAT' AS t; PRAGMA t.journal_mode = DELETE; PRAGMA t.synchronous = EXTRA; "
    "ATTACH 'QVHIST.DAT' AS h; PRAGMA h.journal_mode = DELETE; PRAGMA h.synchronous = EXTRA; "
    "BEGIN; "
    "UPDATE QVM SET PDQTY = PDQTY + g.q, PDAMT = PDAMT + g.a, TDQTY = TDQTY + g.q, TDAMT = TDAMT + g.a, DAT "
    "= g.d "
    "FROM (SELECT CAST(upper(ITMNO) || upper(ITMDSC) AS BLOB) AS k, sum(QTY) AS q, sum(AMT) AS a, "
    "max(NTRY), DAT AS d FROM t.QVT GROUP BY k) AS g WHERE QVM.key_QVMAST = g.k; "
    "INSERT INTO h.QVH (NTRY, DAT, REF, ITMNO, GPNO, ITMDSC, UNIT, QTY, AMT, FUTRL, FUTS, RUN, PSTDAT, PSTTIM, "
    "key_QVHRUN, key_QVHITM) SELECT NTRY, DAT, REF, ITMNO, GPNO, ITMDSC, UNIT, QTY, AMT, FUTRL, FUTS, 1, 82537, 0, "
    "CAST(" QV_FIRST_RUN " || key_QVTRN AS BLOB), CAST(CAST(upper(ITMNO) || upper(ITMDSC) AS BLOB) || " QV_FIRST_RUN
    " || key_QVTRN AS BLOB) FROM t.QVT WHERE CAST(upper(ITMNO) || upper(ITMDSC) AS BLOB) IN (SELECT key_QVMAST "
    "FROM main.QVM); "
    "DELETE FROM t.QVT WHERE CAST(upper(ITMNO) || upper(ITMDSC) AS BLOB) IN (SELECT key_QVMAST FROM "
    "main.QVM); "
    "COMMIT;";

// The reset: every item's non-zero period closed, then every item zeroed.
const char* kResetSql =
    "ATTACH 'QVCLOSE.DAT' AS c; PRAGMA c.journal_mode = DELETE; PRAGMA c.synchronous = EXTRA; "
    "BEGIN; "
    "INSERT INTO c.QVC (NUM, DESC, GRP, PDQTY, PDAMT, RUN, RSTDAT, RSTTIM, key_QVCITM, key_QVCRUN) "
    "SELECT NUM, DESC, GRP, PDQTY, PDAMT, 1, 82537, 0, CAST(key_QVMAST || " QV_FIRST_RUN " AS BLOB), "
    "CAST(" QV_FIRST_RUN " || key_QVMAST AS BLOB) FROM main.QVM WHERE PDQTY <> 0 OR PDAMT <> 0; "
    "UPDATE QVM SET PDQTY = 0, PDAMT = 0; "
    "COMMIT;";

struct Subject {
  const char* name;
  void (*procedure)(Context&);
  const char* sql;
};

struct Size {
  long items, transactions;
};

void time_run(const Subject& s, const Size& size, bool have_sqlite3) {
  TempDir made, ours, theirs;
  const auto t0 = bench::Wall::now();
  // Built in a child of its own, so that no timed run, a child of this
  // process, starts with the memory the building took.
  bench::in_child([&] {
    if (!build_files(made.path(), size.items, size.transactions)) std::exit(1);
  });
  std::fprintf(stderr, "%s: %ld items, %ld transactions built in %.1f s\n", s.name, size.items,
               size.transactions, std::chrono::duration<double>(bench::Wall::now() - t0).count());
  std::vector<double> times, bare, shell;
  long peak = 0;
  // The program with its snapshot, without it, and the shell, in turn.
  for (int i = 0; i < kRuns; ++i) {
    copy_files(made.path(), ours.path());
    std::filesystem::remove_all(ours.path() + "/snapshots");
    const bench::ChildRun run = run_procedure(ours.path(), s.procedure);
    times.push_back(run.seconds);
    peak = std::max(peak, run.peak_kb);
    copy_files(made.path(), ours.path());
    bare.push_back(run_procedure(ours.path(), s.procedure, false).seconds);
    if (!have_sqlite3) continue;
    copy_files(made.path(), theirs.path());
    shell.push_back(bench::seconds_of("cd " + theirs.path() + " && sqlite3 QVMASTER.DAT \"" + kDurable + s.sql +
                                      "\" > /dev/null"));
  }
  copy_files(made.path(), ours.path());
  const bench::ChildRun idle = run_procedure(ours.path(), nullptr);
  const double t = bench::median(times), without = bench::median(bare);
  std::printf("%-9s %9ld %12ld %10.3f %10.3f %10.2f %12.1f %12.1f", s.name, size.items, size.transactions, t,
              without, t / without, peak / 1024.0, idle.peak_kb / 1024.0);
  if (!have_sqlite3) {
    std::printf(" %11s %7s %7s %6s\n", "-", "-", "-", "-");
    return;
  }
  // The last run of each way against the other.
  copy_files(made.path(), ours.path());
  run_procedure(ours.path(), s.procedure);
  const bool same = items_of(ours.path()) == items_of(theirs.path()) &&
                    journal_of(ours.path()) == journal_of(theirs.path()) &&
                    history_of(ours.path()) == history_of(theirs.path()) &&
                    items_of(ours.path()) != items_of(made.path());
  const double q = bench::median(shell);
  std::printf(" %11.3f %7.2f %7.2f %6s\n", q, t / q, without / q, same ? "yes" : "NO");
  std::fflush(stdout);
  if (!same) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  long items = 10'000, transactions = 32'767, reset_items = 1'000'000;
  if (argc == 4) {
    items = std::atol(argv[1]);
    transactions = std::atol(argv[2]);
    reset_items = std::atol(argv[3]);
  }
  const bool have_sqlite3 = bench::have_sqlite3();
  const Subject posting{"POSTRNS", POSTRNS, kPostingSql};
  const Subject reset{"RESETPD", RESETPD, kResetSql};
  std::printf("%-9s %9s %12s %10s %10s %10s %12s %12s %11s %7s %7s %6s\n", "run", "items", "transactions",
              "median s", "no snap s", "snap ratio", "peak RSS MB", "idle RSS MB", "sqlite3 s", "ratio", "no snap",
              "same");
  time_run(posting, {items, transactions}, have_sqlite3);
  time_run(posting, {items * 10, std::min(transactions * 2, kMostTransactions)}, have_sqlite3);
  time_run(reset, {reset_items / 10, 0}, have_sqlite3);
  time_run(reset, {reset_items, 0}, have_sqlite3);
  return 0;
}
