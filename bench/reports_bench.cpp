// Speed and memory of the seven reports. Each report makes one pass over its
// file in key order and holds only the current record, its saved key and its
// totals, so its peak memory must not grow with the file. For two file sizes
// each report runs three times in a child process of its own, printing to a
// file; the median wall time and the child's peak resident memory are shown,
// beside the time the sqlite3 shell takes to write the same records in the
// same order to a file.
//
//   reports_bench [small large]   (default 100000 1000000)
//
// The transaction file holds at most 65,536 records (the entry number is a
// 16-bit key), so the two transaction reports run over min(n, 65,536).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "frame/context.h"
#include "platform/file_printer.h"
#include "reports/reports.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using bench::Wall;
constexpr long kMaxTransactions = 65536;
constexpr int kGroupsOfItems = 100;
constexpr int kRuns = 3;

std::string numbered(const char* format, long i) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

bool build_files(const std::string& dir, long n) {
  Engine engine(dir);
  QVM m;
  QVT t;
  QVG g;
  DataFile<QVM> items(engine, m);
  DataFile<QVT> transactions(engine, t);
  DataFile<QVG> groups(engine, g);
  return bench::build(engine, items, n,
                      [&](long k) {
                        m.NUM = numbered("N%06ld", k);
                        m.DESC = numbered("Cost item %ld", k);
                        m.GRP = numbered("Group %02ld", k % kGroupsOfItems);
                        m.UNIT = "EA";
                        m.DAT = 82000 + static_cast<Date>(k % 500);
                        m.PDQTY = static_cast<double>(k % 97);
                        m.PDAMT = (k % 1000) * 1.25;
                        m.TDQTY = static_cast<double>(k % 89);
                        m.TDAMT = (k % 777) * 3.5;
                      }) &&
         bench::build(engine, transactions, std::min(n, kMaxTransactions),
                      [&](long k) {
                        t.NTRY = static_cast<std::int16_t>(k - 32768);
                        t.DAT = 82000 + static_cast<Date>(k % 500);
                        t.REF = numbered("INV-%05ld", k % 5000);
                        t.ITMNO = numbered("N%06ld", k);
                        t.ITMDSC = numbered("Cost item %ld", k);
                        t.UNIT = "EA";
                        t.QTY = static_cast<double>(k % 13);
                        t.AMT = (k % 1000) * 0.75;
                      }) &&
         bench::build(engine, groups, n, [&](long k) {
           g.DESC = numbered("Group %08ld", k);
           g.UNIT = "EA";
         });
}

struct Run {
  double seconds;
  long peak_kb;
  long bytes;
};

// One run of `report` in a child process over the files in `dir`.
Run run_report(const std::string& dir, void (*report)(Context&)) {
  const std::string out = dir + "/print.out";
  std::remove(out.c_str());
  const bench::ChildRun run = bench::in_child([&] {
    Engine engine(dir);
    ScriptedKeyboard keys;
    HeadlessDisplay display;
    FixedClock clock(82537);
    FilePrinter printer(out);
    Context ctx(keys, display, engine, clock, printer);
    ctx.QVMASTER.open();
    ctx.QVTRANS.open();
    ctx.QVGROUP.open();
    ctx.REPORT_GROUP = "Group 42";
    if (report) report(ctx);
  });
  FILE* f = std::fopen(out.c_str(), "rb");
  long bytes = 0;
  if (f) {
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  return {run.seconds, run.peak_kb, bytes};
}

struct Subject {
  const char* name;
  void (*run)(Context&);
  const char* file;
  const char* sql;  // the same records, in the same order
};

const Subject kSubjects[] = {
    {"ENTRYRPT", ENTRYRPT, "QVTRANS.DAT",
     "select NTRY, DAT, REF, ITMNO, UNIT, ITMDSC, QTY, AMT from QVT order by key_QVTRN"},
    {"TRNREFRPT", TRNREFRPT, "QVTRANS.DAT",
     "select REF, NTRY, ITMNO, ITMDSC, UNIT, QTY, AMT from QVT order by key_QVTRNRF"},
    {"FLITMCOSRPT", FLITMCOSRPT, "QVMASTER.DAT",
     "select NUM, DAT, DESC, UNIT, PDQTY, TDQTY, PDAMT, TDAMT from QVM order by key_QVMAST"},
    {"FLGRPRPT", FLGRPRPT, "QVMASTER.DAT",
     "select GRP, UNIT, PDQTY, PDAMT, TDQTY, TDAMT from QVM order by key_QVMGRP"},
    {"SGRPRPT", SGRPRPT, "QVMASTER.DAT",
     "select DAT, NUM, DESC, UNIT, PDQTY, PDAMT, TDQTY, TDAMT from QVM where GRP = 'Group 42' order by key_QVMGRP"},
    {"MASTLIST", MASTLIST, "QVMASTER.DAT",
     "select NUM, DESC, UNIT, GRP, DAT, PDQTY, PDAMT, TDQTY, TDAMT from QVM order by key_QVMAST"},
    {"GRPLIST", GRPLIST, "QVGROUP.DAT", "select DESC, UNIT from QVG order by key_QVGRP"},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {100'000, 1'000'000};
  if (argc == 3) sizes = {std::atol(argv[1]), std::atol(argv[2])};
  const bool have_sqlite3 = bench::have_sqlite3();

  std::printf("%-12s %9s %10s %12s %12s %11s %7s\n", "report", "records", "median s", "peak RSS MB",
              "output MB", "sqlite3 s", "ratio");
  for (long n : sizes) {
    TempDir dir;
    const auto t0 = Wall::now();
    if (!build_files(dir.path(), n)) return 1;
    std::fprintf(stderr, "files of %ld records built in %.1f s\n", n,
                 std::chrono::duration<double>(Wall::now() - t0).count());
    const Run idle = run_report(dir.path(), nullptr);
    std::printf("%-12s %9ld %10.3f %12.1f %12s %11s %7s\n", "(no report)", n, idle.seconds, idle.peak_kb / 1024.0,
                "-", "-", "-");
    for (const Subject& s : kSubjects) {
      std::vector<double> times;
      Run last{};
      long peak = 0;
      for (int i = 0; i < kRuns; ++i) {
        last = run_report(dir.path(), s.run);
        times.push_back(last.seconds);
        peak = std::max(peak, last.peak_kb);
      }
      const long records = std::string(s.file) == "QVTRANS.DAT" ? std::min(n, kMaxTransactions) : n;
      const double t = bench::median(times);
      if (have_sqlite3) {
        std::vector<double> shell;
        const std::string command = "sqlite3 " + dir.path() + "/" + s.file + " \"" + s.sql + "\" > " + dir.path() +
                                    "/sqlite.out";
        for (int i = 0; i < kRuns; ++i) shell.push_back(bench::seconds_of(command));
        const double q = bench::median(shell);
        std::printf("%-12s %9ld %10.3f %12.1f %12.1f %11.3f %7.2f\n", s.name, records, t, peak / 1024.0,
                    last.bytes / 1048576.0, q, t / q);
      } else {
        std::printf("%-12s %9ld %10.3f %12.1f %12.1f %11s %7s\n", s.name, records, t, peak / 1024.0,
                    last.bytes / 1048576.0, "-", "-");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
