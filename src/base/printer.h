#pragma once
/// The printer: where a report run's bytes go. Abstract so tests capture the
/// stream and can make it fail.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// A report's detail lines as the rows of a table (a report's CSV form):
/// the names of its columns once, then each row as its cells' texts (code
/// page 437, as the record texts are).
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void columns(const std::vector<std::string>& names) = 0;
  virtual void row(const std::vector<std::string>& cells) = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  /// A report run starts. False with `error` set when the printer cannot be
  /// reached.
  virtual bool begin(std::string* error) = 0;
  /// Bytes of the run, as the report gives them (code page 437).
  virtual bool write(std::string_view bytes, std::string* error) = 0;
  /// The run is over: everything written reaches the printer.
  virtual bool end(std::string* error) = 0;
  /// Where the last run went, as the user knows it: the file or device, the
  /// command, the PDF file written. The status line names it after a report.
  virtual std::string destination() const = 0;
  /// How many bytes a report gives the printer at a time: enough that a
  /// report of a million lines costs a few hundred writes, and few enough
  /// that the block being filled stays in the processor's cache.
  virtual std::size_t block_size() const { return 512 * 1024; }
  /// Asked on the report's own thread every few hundred records the run
  /// reads: false gives the run up, so that the report reads no further and
  /// the rest of it goes nowhere. A printer never gives a run up; the spool
  /// of a report shown on the screen does, on Esc or when it cannot be
  /// written.
  virtual bool go_on() { return true; }
  /// Where a report's detail lines go as rows, for a printer that takes a
  /// report so (it drops the bytes); null for every printer of pages.
  virtual RowSink* rows() { return nullptr; }
};
