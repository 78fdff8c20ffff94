#pragma once
/// The report facility, built once for the seven reports.
///
/// A report is a page header, a few bands and its totals, written as data
/// that reads like the report's layout tables, and a procedure of a few
/// steps that runs them over one data file in one key order.
///
/// `Band` (report_run/band.h): a block of lines with its fields.
///
/// `Report`: one run of a report: the line counter, the open flag, paging by
/// body length and the page footer. Pages are 66 lines and are ended by line
/// feeds alone: before the footer, one CR and as many LFs as the body has
/// lines left bring every footer to the same place on the page. The run's
/// reads are one read transaction (`ReadSnapshot`) from the start until
/// `close`; it is let go whenever the run waits for the printer, while the
/// printer-fault prompt waits for a key, and every 100 ms when a batch of
/// bands is handed to the printer's thread (`PrintStream`). A report names
/// the fields it reads (`reads`): its pass fills only those, and the others
/// are not read from the file at all.
///
/// `Total`: a total that holds the precision it prints with; `unit_cost`: a
/// division held the same way, 0 for a zero divisor.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/keyed_file.h"
#include "data/records.h"
#include "base/text.h"
#include "context/context.h"
#include "report_run/band.h"
#include "report_run/print_stream.h"
#include "screen/field_ref.h"
#include "screen/format.h"

/// A total that holds its printed precision: after every addition the sum is
/// rounded to 2 decimals, as its field prints it, and that figure is what the
/// total holds from then on (0.00 + 0.005 holds 0.01).
class Total {
 public:
  void add(double value) { value_ = round2(value_ + value); }
  void reset() { value_ = 0; }
  double value() const { return value_; }
  const double& held() const { return value_; }

 private:
  double value_ = 0;
};

/// `amount / quantity` held at 2 decimals; 0 when the quantity is 0.
double unit_cost(double amount, double quantity);

/// A total's value at a column.
inline BandItem field(int col, Format format, const Total& total) {
  return field(col, format, FieldRef(total.held()));
}

/// A column of a report's rows, its CSV form: the heading and the value.
/// A text is given without its trailing blanks, a figure as the report
/// rounds it (2 decimals, "." and a leading "-"), a whole number as it is
/// and a date in ISO 8601 ("2027-01-02", "" for no date).
struct RowColumn {
  std::string_view name;
  FieldRef source;
};
/// The columns whose values are taken each time `band` prints.
struct RowPart {
  const Band* band;
  std::vector<RowColumn> columns;
};

/// One run of a report: open, print bands, close.
class Report {
 public:
  /// Starts the printer's run. `body_length` is the number of lines a page
  /// holds between its header and its footer (0: no paging).
  Report(Context& ctx, int body_length, Band page_header);
  /// A run that ends without `close` (an exception passing through) gives
  /// the narrowed file back here.
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  /// The fields of `file`'s record buffer that the report uses: its reads in
  /// key order fill only these. At `close` the buffer holds the last record
  /// read whole again.
  void reads(KeyedFile& file, const std::vector<FieldRef>& fields);

  /// The report as rows, for a printer that takes them (Printer::rows):
  /// one row each time the last part's band prints, of every part's columns
  /// as they were when its band printed last (a group's heading, then the
  /// detail line). Other printers get the pages alone.
  void rows(std::vector<RowPart> parts);

  /// The date the page header prints; `date_page` sets it to today.
  Date page_date = 0;
  void date_page();

  /// Sends a band unchanged and unpaged (the single CR that starts every run).
  void send(Band& band);
  /// Opens the report unless it is open: the line counter starts at 0 and
  /// the first page header is printed.
  void open();
  /// Fills the band; when it would not fit on the rest of the page, finishes
  /// the page (footer) and starts the next (header); sends the band. A band
  /// that fills the body exactly stays; a band is never split.
  void print(Band& band);
  /// Prints the footer of the last page, ends the run's reads and then the
  /// printer's run, and says on the status line what was printed where:
  /// "3 pages printed to QVPRINT.TXT".
  void close();

  /// The usual start of a run: the single CR, the file at the start of the
  /// key order, the page dated, the first record read ahead, the page dated
  /// again and the report opened. False when the file has no record.
  bool start(KeyedFile& file, KeyId key);
  /// After a detail line: the page dated and the next record read ahead.
  /// False at the end of the file.
  bool advance(KeyedFile& file);
  /// Reads the next record of `file` in its key order; false (and the
  /// buffer unchanged) when none follows, or when the printer has given the
  /// run up. Every few hundred records the printer is asked whether the run
  /// goes on.
  bool read_ahead(KeyedFile& file);

  int line_counter() const { return lines_; }
  bool is_open() const { return open_; }
  /// Pages ended so far (each by its footer).
  int pages() const { return pages_; }

 private:
  void footer();
  void header();

  void read_whole();
  void take_row(const Band& band);

  Context& ctx_;
  ReadSnapshot reads_;
  KeyedFile* narrowed_ = nullptr;
  int body_;
  Band header_;
  Band footer_;
  Band single_cr_;
  PrintStream out_;
  int lines_ = 0;
  bool open_ = false;
  unsigned records_read_ = 0;
  int pages_ = 0;
  RowSink* row_sink_ = nullptr;
  std::vector<RowPart> row_parts_;
  std::vector<std::string> row_cells_;
};

/// A page header band: three blank lines (every page header starts with
/// them), then its own lines.
inline Band page_header_band(std::vector<Line> lines) {
  lines.insert(lines.begin(), 3, blank());
  return Band(std::move(lines));
}

/// `n` characters `c`: the rules under the column headings.
inline std::string rule(int n, char c = '=') { return std::string(static_cast<std::size_t>(n), c); }
