// Speed and memory of the seven reports, against the floor of reading their
// files.
//
// Each report makes one pass over its file in key order and holds only the
// current record, its saved key and its totals, so its peak memory must not
// grow with the file. Its floor is what reading the same rows costs at the
// least: one SQLite statement stepped over the report's own columns in the
// report's own key order, each column of each row read, on a connection set
// up as the engine sets up its own (no memory map, SQLite's own page cache),
// and nothing printed.
//
// Every size is built twice: once with the records added in key order, so
// that the rows lie in the file in that order, and once added in a random
// order, so that the key order means a page read from anywhere in the file
// for nearly every row. For each file each report and its floor run in turn,
// each in a child process of its own, kRuns times; the figures are medians,
// the noise is the spread of the report's runs and of the floor's ((max -
// min) / median). A run
// is timed inside its child from the start of the report (the files are
// open, as in the program) to its end, the print file flushed to the disk
// included; the floor's from opening the file to its last row.
//
//   reports_bench [small large]   (default 100000 1000000)
//   reports_bench --one DIR N key|random REPORT[-floor]
//
// The second form is for a profiler: it builds the files of N records in DIR
// unless they are there already, and runs REPORT once, in the process
// itself, printing its time (REPORT-floor: its floor, in a child).
//
// The transaction file holds at most 65,536 records (the entry number is a
// 16-bit key), so the two transaction reports run over min(n, 65,536).

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/text.h"
#include "bench_runs.h"
#include "context/context.h"
#include "platform/file_printer.h"
#include "platform/system_clock.h"
#include "reports/reports.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using bench::Wall;
constexpr long kMaxTransactions = 65536;
constexpr int kGroupsOfItems = 100;
constexpr int kRuns = 5;
constexpr const char* kReportGroup = "Group 42";

// The order records are added in: 0 .. n-1 (their key order), or shuffled.
std::vector<long> adding_order(long n, bool random) {
  std::vector<long> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0L);
  if (random) std::shuffle(order.begin(), order.end(), std::mt19937_64(20261220));
  return order;
}

// Record k is the kth in the order of each file's first key.
bool build_files(const std::string& dir, long n, bool random) {
  Engine engine(dir);
  QVM m;
  QVT t;
  QVG g;
  DataFile<QVM> items(engine, m);
  DataFile<QVT> transactions(engine, t);
  DataFile<QVG> groups(engine, g);
  const std::vector<long> order = adding_order(n, random);
  const auto kth = [&](long i) { return order[static_cast<std::size_t>(i)]; };
  const std::vector<long> journal_order = adding_order(std::min(n, kMaxTransactions), random);
  const auto jth = [&](long i) { return journal_order[static_cast<std::size_t>(i)]; };
  return bench::build(engine, items, n,
               [&](long k) {
                 m.NUM = bench::numbered("N%06ld", k);
                 m.DESC = bench::numbered("Cost item %ld", k);
                 m.GRP = bench::numbered("Group %02ld", k % kGroupsOfItems);
                 m.UNIT = "EA";
                 m.DAT = 82000 + static_cast<Date>(k % 500);
                 m.PDQTY = static_cast<double>(k % 97);
                 m.PDAMT = (k % 1000) * 1.25;
                 m.TDQTY = static_cast<double>(k % 89);
                 m.TDAMT = (k % 777) * 3.5;
               }, kth) &&
         bench::build(engine, transactions, std::min(n, kMaxTransactions),
               [&](long k) {
                 t.NTRY = static_cast<std::int16_t>(k - 32768);
                 t.DAT = 82000 + static_cast<Date>(k % 500);
                 t.REF = bench::numbered("INV-%05ld", k % 5000);
                 t.ITMNO = bench::numbered("N%06ld", k);
                 t.ITMDSC = bench::numbered("Cost item %ld", k);
                 t.UNIT = "EA";
                 t.QTY = static_cast<double>(k % 13);
                 t.AMT = (k % 1000) * 0.75;
               }, jth) &&
         bench::build(engine, groups, n, [&](long k) {
           g.DESC = bench::numbered("Group %08ld", k);
           g.UNIT = "EA";
         }, kth);
}

// What a child timed, in seconds (negative when its work failed), and its
// peak resident memory.
struct Run {
  double seconds = -1;
  double flush_seconds = 0;  ///< of a report: its printer's flush to the disk
  long peak_kb = 0;
};

// Runs `work` in a child process, which times itself.
Run in_child(const std::function<Run()>& work) {
  Run run;
  const std::vector<double> figures = bench::figures_of_child(
      2,
      [&] {
        const Run timed = work();
        return timed.seconds < 0 ? std::vector<double>() : std::vector<double>{timed.seconds, timed.flush_seconds};
      },
      &run.peak_kb);
  run.seconds = figures[0];
  run.flush_seconds = figures[1];
  return run;
}

double since(Wall::time_point t0) { return std::chrono::duration<double>(Wall::now() - t0).count(); }

// The program's file printer, with the time of its end (the run flushed to
// the disk) kept apart: that is the disk's time, not the report's.
class TimedPrinter : public Printer {
 public:
  explicit TimedPrinter(std::string path) : file_(std::move(path)) {}
  bool begin(std::string* error) override { return file_.begin(error); }
  bool write(std::string_view bytes, std::string* error) override { return file_.write(bytes, error); }
  std::string destination() const override { return file_.destination(); }
  bool end(std::string* error) override {
    const auto t0 = Wall::now();
    const bool ended = file_.end(error);
    end_seconds += since(t0);
    return ended;
  }
  double end_seconds = 0;

 private:
  FilePrinter file_;
};

// `report` run over the files in `dir` as the program runs it, printing to
// the file `out`; no report opens the files only. The time runs from the
// start of the report to its end, less the printer's flush to the disk,
// which is counted apart.
Run timed_report(const std::string& dir, const std::string& out, void (*report)(Context&)) {
  Engine engine(dir);
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  SystemClock clock;  // the program's own, read before every record
  TimedPrinter printer(out);
  Context ctx(keys, display, engine, clock, printer);
  ctx.QVMASTER.open();
  ctx.QVTRANS.open();
  ctx.QVGROUP.open();
  ctx.REPORT_GROUP = kReportGroup;
  const auto t0 = Wall::now();
  if (report) report(ctx);
  Run timed;
  timed.seconds = since(t0) - printer.end_seconds;
  timed.flush_seconds = printer.end_seconds;
  return timed;
}

// One run of `report` in a child process of its own.
Run run_report(const std::string& dir, void (*report)(Context&), long* printed) {
  const std::string out = dir + "/print.out";
  std::remove(out.c_str());
  const Run run = in_child([&] { return timed_report(dir, out, report); });
  if (FILE* f = std::fopen(out.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    *printed = std::ftell(f);
    std::fclose(f);
  }
  return run;
}

// The single group report's rows: the entries of the group key from the
// group's value (letters folded to capitals, as the key stores them) up to
// the next value.
std::string group_range_sql() {
  const Text<20> group(kReportGroup);
  std::string from;
  for (char c : group.view()) from += bench::numbered("%02lX", static_cast<unsigned char>(to_upper(c)));
  return " where key_QVMGRP >= x'" + from + "' and key_QVMGRP < x'" + from + "FF'";
}

// The floor of a report: its statement stepped to the end, each column read
// as the type `types` gives it (t text, i integer, r real).
Run run_floor(const std::string& path, const std::string& sql, const std::string& types) {
  return in_child([&] {
    const auto t0 = Wall::now();
    sqlite3* db = nullptr;
    Run timed;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return timed;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return timed;
    long bytes = 0;
    double sum = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      for (int i = 0; i < static_cast<int>(types.size()); ++i) {
        switch (types[static_cast<std::size_t>(i)]) {
          case 't': {
            const unsigned char* text = sqlite3_column_text(s, i);
            bytes += sqlite3_column_bytes(s, i) + (text ? text[0] : 0);
            break;
          }
          case 'i': bytes += sqlite3_column_int64(s, i); break;
          default: sum += sqlite3_column_double(s, i); break;
        }
      }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    // What was read is used, so that no read can be left out.
    if (rc == SQLITE_DONE && bytes + sum != 0.5) timed.seconds = since(t0);
    return timed;
  });
}

double spread(const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return (*hi - *lo) / bench::median(v);
}

struct Subject {
  const char* name;
  void (*run)(Context&);
  const char* file;
  std::string sql;    // the report's columns, in its key order
  const char* types;  // of each column
};

const std::vector<Subject>& subjects() {
  static const std::vector<Subject> all = {
      {"ENTRYRPT", ENTRYRPT, "QVTRANS.DAT",
       "select NTRY, DAT, REF, ITMNO, UNIT, ITMDSC, QTY, AMT from QVT order by key_QVTRN", "iittttrr"},
      {"TRNREFRPT", TRNREFRPT, "QVTRANS.DAT",
       "select REF, NTRY, ITMNO, ITMDSC, UNIT, QTY, AMT from QVT order by key_QVTRNRF", "titttrr"},
      {"FLITMCOSRPT", FLITMCOSRPT, "QVMASTER.DAT",
       "select NUM, DAT, DESC, UNIT, PDQTY, TDQTY, PDAMT, TDAMT from QVM order by key_QVMAST", "tittrrrr"},
      {"FLGRPRPT", FLGRPRPT, "QVMASTER.DAT",
       "select GRP, UNIT, PDQTY, PDAMT, TDQTY, TDAMT from QVM order by key_QVMGRP", "ttrrrr"},
      {"SGRPRPT", SGRPRPT, "QVMASTER.DAT",
       "select GRP, DAT, NUM, DESC, UNIT, PDQTY, PDAMT, TDQTY, TDAMT from QVM" + group_range_sql() +
           " order by key_QVMGRP",
       "titttrrrr"},
      {"MASTLIST", MASTLIST, "QVMASTER.DAT",
       "select NUM, DESC, UNIT, GRP, DAT, PDQTY, PDAMT, TDQTY, TDAMT from QVM order by key_QVMAST", "ttttirrrr"},
      {"GRPLIST", GRPLIST, "QVGROUP.DAT", "select DESC, UNIT from QVG order by key_QVGRP", "tt"},
  };
  return all;
}

double mb(long kb) { return kb / 1024.0; }

// One run of one report in this process, over files kept in `dir`.
int run_one(const std::string& dir, long n, bool random, std::string name) {
  const bool floor = name.ends_with("-floor");
  if (floor) name.resize(name.size() - 6);
  const auto found = std::find_if(subjects().begin(), subjects().end(), [&](const Subject& s) { return name == s.name; });
  if (found == subjects().end()) {
    std::fprintf(stderr, "no report %s\n", name.c_str());
    return 1;
  }
  if (FILE* f = std::fopen((dir + "/QVMASTER.DAT").c_str(), "rb")) {
    std::fclose(f);
  } else if (!build_files(dir, n, random)) {
    return 1;
  }
  if (floor) {
    const Run f = run_floor(dir + "/" + found->file, found->sql, found->types);
    std::printf("%s floor %.3f s\n", found->name, f.seconds);
    return 0;
  }
  const std::string out = dir + "/print.out";
  std::remove(out.c_str());
  const Run timed = timed_report(dir, out, found->run);
  std::printf("%s %.3f s (flush %.3f s)\n", found->name, timed.seconds, timed.flush_seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--one") {
    return run_one(argv[2], std::atol(argv[3]), std::string(argv[4]) == "random", argv[5]);
  }
  std::vector<long> sizes = {100'000, 1'000'000};
  if (argc == 3) sizes = {std::atol(argv[1]), std::atol(argv[2])};

  std::printf("%-12s %9s %9s %9s %6s %8s %8s %8s %8s %9s %8s\n", "report", "records", "report s", "floor s",
              "ratio", "noise r%", "noise f%", "peak MB", "floor MB", "output MB", "flush s");
  for (long n : sizes) {
    for (bool random : {false, true}) {
      TempDir dir;
      const auto t0 = Wall::now();
      // Built in a child of its own, so that nothing of the building is in
      // the memory the runs start with.
      in_child([&] {
        Run built;
        if (build_files(dir.path(), n, random)) built.seconds = 0;
        return built;
      });
      std::printf("-- %ld records added in %s (built in %.1f s)\n", n, random ? "random order" : "key order",
                  since(t0));
      long printed = 0;
      const Run idle = run_report(dir.path(), nullptr, &printed);
      std::printf("%-12s %9ld %9s %9s %6s %8s %8s %8.1f %8s %9s %8s\n", "(no report)", n, "-", "-", "-", "-", "-",
                  mb(idle.peak_kb), "-", "-", "-");
      for (const Subject& s : subjects()) {
        std::vector<double> report_s, floor_s, flush_s;
        long peak = 0, floor_peak = 0;
        for (int i = 0; i < kRuns; ++i) {
          const Run r = run_report(dir.path(), s.run, &printed);
          const Run f = run_floor(dir.file(s.file), s.sql, s.types);
          report_s.push_back(r.seconds);
          flush_s.push_back(r.flush_seconds);
          floor_s.push_back(f.seconds);
          peak = std::max(peak, r.peak_kb);
          floor_peak = std::max(floor_peak, f.peak_kb);
        }
        const long records = std::string(s.file) == "QVTRANS.DAT" ? std::min(n, kMaxTransactions) : n;
        const double t = bench::median(report_s), f = bench::median(floor_s);
        std::printf("%-12s %9ld %9.3f %9.3f %6.2f %8.0f %8.0f %8.1f %8.1f %9.1f %8.3f\n", s.name, records, t, f,
                    t / f, 100 * spread(report_s), 100 * spread(floor_s), mb(peak), mb(floor_peak),
                    printed / 1048576.0, bench::median(flush_s));
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
