// Speed of the keyed-file engine on a group file of a million records: the
// operations a key press in a table causes must not depend on the file's
// size. Prints the median and 99th percentile of each, in microseconds.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "data/keyed_file.h"
#include "support/temp_dir.h"

namespace {

using bench::Clock;
using bench::measure;
using bench::Stats;

// Padding to eight digits makes the order of the texts the order of the numbers: 42 gives "Group
// 00000042", which sorts before "Group 00000100". The build and the lookups both take their keys
// from here, so a number below the file's record count names a key that was added.
std::string group_name(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Group %08ld", i);
  return buf;
}

// Prints one row in the column widths of the headings in main; the maximum in `s` is not shown.
// With 300 runs the 99th percentile is element 297 of the sorted times, with 20,000 runs element
// 19,800.
void report(const char* what, Stats s) { std::printf("  %-34s %10.2f %10.2f\n", what, s.median, s.p99); }

// Builds a group file of `n` records in one batch; records are added in a
// scattered order so that the key index is not filled in sequence.
bool build(Engine& engine, DataFile<QVG>& file, QVG& g, long n) {
  file.create();
  if (file.error_code() != 0) {
    std::fprintf(stderr, "create: %s\n", std::string(file.error()).c_str());
    return false;
  }
  engine.begin_batch();
  for (long i = 0; i < n; ++i) {
    // As n shares no factor with 7919, each k from 0 to n - 1 comes up once and no key is added
    // twice. For n = 1,000 the first are 0, 919, 838. For a million records the product nears
    // 7.9e9, so `long` must have 64 bits.
    long k = (i * 7919) % n;  // 7919 is prime and does not divide n
    // `g` is the buffer `file` was constructed on, so its fields are filled after the clear and
    // before the add.
    file.clear();
    g.DESC = group_name(k);
    g.UNIT = "EA";
    file.add();
    if (file.error_code() != 0) {
      std::fprintf(stderr, "add: %s\n", std::string(file.error()).c_str());
      return false;
    }
  }
  return engine.commit_batch();
}

}  // namespace

// The reads are timed before the adds and puts, so they see the file as it was built. The small
// file comes last, as the yardstick for whether a time depends on the size.
int main() {
  constexpr long kBig = 1'000'000;
  constexpr long kSmall = 1'000;
  constexpr int kRuns = 20'000;
  constexpr int kWriteRuns = 300;
  // The fixed seed gives the same sequence of keys and record numbers in each run of the program.
  std::mt19937_64 rng(42);

  // Destruction runs in reverse order of declaration: the files go first, then the buffers and
  // engines they refer to, and the directories last.
  TempDir big_dir, small_dir;
  Engine big(big_dir.path()), small(small_dir.path());
  QVG g, small_g;
  DataFile<QVG> groups(big, g), small_groups(small, small_g);

  auto t0 = Clock::now();
  if (!build(big, groups, g, kBig) || !build(small, small_groups, small_g, kSmall)) return 1;
  double build_s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("group file of %ld records built in %.1f s (one batch)\n", groups.records(), build_s);

  // Opening counts the records once: the one step that reads the whole key.
  // Finding damage at open as well costs on a file this size, beyond the
  // size up to which opening does it, every page read (SQLite's quick check)
  // or, for the integrity check, every index matched against the table too.
  auto time_open = [&](const char* what, bool every_page) {
    // An engine, buffer and file of its own for each call, set up before the clock starts, so that
    // only open() is timed and `groups` keeps its place.
    Engine again(big_dir.path());
    // With the largest 64-bit value as the limit, no file is too big for the check.
    if (every_page) again.quick_check_up_to(std::numeric_limits<std::int64_t>::max());
    QVG other;
    DataFile<QVG> reopened(again, other);
    auto t1 = Clock::now();
    reopened.open();
    std::printf("opened again%s in %.1f ms (%ld records counted, %s)\n", what,
                std::chrono::duration<double, std::milli>(Clock::now() - t1).count(),
                static_cast<long>(reopened.records()),
                reopened.error_code() == 0 ? "whole" : std::string(reopened.error()).c_str());
  };
  time_open("", false);
  time_open(" with every page read (quick check)", true);
  {
    sqlite3* db = nullptr;
    sqlite3_open_v2(big_dir.file("QVGROUP.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto t1 = Clock::now();
    const int rc = sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    std::printf("integrity check of the file: %.0f ms (%s)\n\n",
                std::chrono::duration<double, std::milli>(Clock::now() - t1).count(), sqlite3_errstr(rc));
    sqlite3_close(db);
  }

  auto any_group = [&] { return group_name(static_cast<long>(rng() % kBig)); };
  // Record numbers are taken to start at 1, so a draw of 0 becomes record 1 and the highest is
  // kBig.
  auto any_record = [&] { return static_cast<RecordNumber>(rng() % kBig) + 1; };

  std::printf("  %-34s %10s %10s\n", "operation (1,000,000 records)", "median us", "p99 us");
  report("set_at + next", measure(
                              kRuns,
                              [&] {
                                g.DESC = any_group();
                              },
                              [&] {
                                groups.set_at(QVG::QVGRP);
                                groups.next();
                              }));
  // An untimed jump to a random record, so that each timed step starts from a new place and not
  // where the last one ended.
  auto on_any = [&] { groups.get(any_record()); };
  report("next", measure(kRuns, on_any, [&] { groups.next(); }));
  report("previous", measure(kRuns, on_any, [&] { groups.previous(); }));
  report("skip(17)", measure(kRuns, on_any, [&] { groups.skip(17); }));
  report("skip(-17)", measure(kRuns, on_any, [&] { groups.skip(-17); }));
  // Storing each result in a volatile keeps the compiler from dropping it as unused; `sink` below
  // does the same for the counts.
  volatile bool flag = false;
  report("eof", measure(kRuns, on_any, [&] { flag = groups.eof(); }));
  report("bof", measure(kRuns, on_any, [&] { flag = groups.bof(); }));
  (void)flag;
  report("page fill (skip 17, skip -17, 18 next)", measure(
                                                      kRuns / 10, [&] { groups.get(any_record()); },
                                                      [&] {
                                                        groups.skip(17);
                                                        // Fewer than a page of records may follow the random
                                                        // one. The position is then set afresh and moved
                                                        // back by 18, the number of rows the loop below
                                                        // reads.
                                                        if (groups.eof()) {
                                                          groups.set(QVG::QVGRP);
                                                          groups.skip(-18);
                                                        } else {
                                                          groups.skip(-17);
                                                        }
                                                        // The count is tested first, so eof() is not asked
                                                        // after the 18th row; the time includes an eof()
                                                        // before each row read.
                                                        for (int i = 0; i < 18 && !groups.eof(); ++i) groups.next();
                                                      }));
  // The random draw is part of the timed step here, unlike in the get by key below.
  report("get by record number", measure(
                                     kRuns, [] {}, [&] { groups.get(any_record()); }));
  report("get by key", measure(
                           kRuns, [&] { g.DESC = any_group(); }, [&] { groups.get(QVG::QVGRP); }));
  {
    // A report's pass: one read transaction, each read stepping on from the
    // one before it instead of searching the index.
    ReadSnapshot reads(big);
    // The first step of the run is taken before timing begins, so that the timed ones have a read
    // before them to step on from.
    groups.get(any_record());
    groups.next();
    report("next in a run of reads", measure(
                                         kRuns,
                                         [&] {
                                           // A run that starts among the last 20,000 records can
                                           // pass the end of the file; the failed next() leaves an
                                           // error code, and the pass starts over from the
                                           // beginning of the key.
                                           if (groups.error_code() != 0) groups.set(QVG::QVGRP);
                                         },
                                         [&] { groups.next(); }));
  }
  for (bool in_run : {false, true}) {
    // Declared inside the loop, so the snapshot lasts for the second pass only and the first reads
    // without one.
    std::unique_ptr<ReadSnapshot> reads;
    if (in_run) reads = std::make_unique<ReadSnapshot>(big);
    groups.set(QVG::QVGRP);
    long n = 0;
    auto t1 = Clock::now();
    // The first error ends the pass and is not counted, so n is the number of records read. The
    // cost of each is s * 1e6 / n: 2 s for 1,000,000 records is 2.00 us.
    for (groups.next(); groups.error_code() == 0; groups.next()) ++n;
    const double s = std::chrono::duration<double>(Clock::now() - t1).count();
    std::printf("  %-34s %10.2f s for %ld records (%.2f us each)\n",
                in_run ? "whole file by next, a run of reads" : "whole file by next, no run", s, n, s * 1e6 / n);
  }
  volatile std::int64_t sink = 0;
  report("records()", measure(
                          kRuns, [] {}, [&] { sink = groups.records(); }));
  long added = 0;
  report("add (committed, durable)", measure(
                                         kWriteRuns,
                                         [&] {
                                           groups.clear();
                                           // The counter makes each key new, "New 0" to "New 299",
                                           // and the prefix keeps them apart from the "Group"
                                           // keys.
                                           g.DESC = "New " + std::to_string(added++);
                                         },
                                         [&] { groups.add(); }));
  report("put (committed, durable)", measure(
                                         kWriteRuns,
                                         [&] {
                                           groups.get(any_record());
                                           // Switching between the two units gives every put a
                                           // real change to write, even when the same record is
                                           // drawn again.
                                           g.UNIT = g.UNIT == "EA" ? "KG" : "EA";
                                         },
                                         [&] { groups.put(); }));

  std::printf("\n  %-34s %10s %10s\n", "operation (1,000 records)", "median us", "p99 us");
  report("records()", measure(
                          kRuns, [] {}, [&] { sink = small_groups.records(); }));
  // The same step as the first one timed on the big file, with keys drawn from the 1,000 that
  // exist here and set in the small file's own buffer.
  report("set_at + next", measure(
                              kRuns, [&] { small_g.DESC = group_name(static_cast<long>(rng() % kSmall)); },
                              [&] {
                                small_groups.set_at(QVG::QVGRP);
                                small_groups.next();
                              }));
  (void)sink;
  return 0;
}
