#pragma once
// What the benchmarks of the reports share: the cost items of their files,
// and the program's file printer with the time of its flush kept apart.

#include <chrono>
#include <string>
#include <string_view>

#include "bench_runs.h"
#include "data/records.h"
#include "platform/file_printer.h"

namespace bench {

/// Seconds since `t0`.
inline double since(Wall::time_point t0) { return std::chrono::duration<double>(Wall::now() - t0).count(); }

/// Cost item k, the kth in item number order: number N<k> (six digits),
/// description "Cost item <k>", one of 100 groups, its own figures. The cost
/// report by item prints seven of them a page, so item k is on page k / 7 + 1.
inline void cost_item(QVM& m, long k) {
  m.NUM = numbered("N%06ld", k);
  m.DESC = numbered("Cost item %ld", k);
  m.GRP = numbered("Group %02ld", k % 100);
  m.UNIT = "EA";
  m.DAT = 82000 + static_cast<Date>(k % 500);
  m.PDQTY = static_cast<double>(k % 97);
  m.PDAMT = (k % 1000) * 1.25;
  m.TDQTY = static_cast<double>(k % 89);
  m.TDAMT = (k % 777) * 3.5;
}

/// The program's file printer, with the time of its end (the run flushed to
/// the disk) kept apart: that is the disk's time, not the report's.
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

}  // namespace bench
