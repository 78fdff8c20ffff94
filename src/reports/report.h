#pragma once
/// The report facility, built once for the seven reports.
///
/// A report is a page header, a few bands and its totals, written as data
/// that reads like the report's layout tables, and a procedure of a few
/// steps that runs them over one data file in one key order.
///
/// `Band`: a block of lines, each sent at its stored length, with fixed texts
/// and value fields at their columns. Its bytes are laid out once, when the
/// band is made; printing only writes the current values into their places:
///  - blank lines at the start of the band: one LF each, then one CR;
///  - each printed line: its characters, one LF for its end and one more LF
///    for every blank line after it, then one CR (line feed before carriage
///    return);
///  - one more CR at the end of every band, so a band without lines is a
///    single CR.
/// A band's line count is the number of its LFs (its lines, blank or not).
///
/// `Report`: one run of a report: the line counter, the open flag, paging by
/// body length and the page footer. Pages are 66 lines and are ended by line
/// feeds alone: before the footer, one CR and as many LFs as the body has
/// lines left bring every footer to the same place on the page. The run's
/// reads are one read transaction (`ReadSnapshot`) from the start until
/// `close`; it is let go whenever the run waits for the printer, while the
/// printer-fault prompt waits for a key, and every 100 ms at the end of a
/// block (`PrintStream`). A report names the fields it reads
/// (`reads`): its pass fills only those, and the others are not read from
/// the file at all.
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
#include "frame/context.h"
#include "reports/print_stream.h"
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

/// The page date: today's date, which the report puts in the header before
/// each page can start.
struct PageDate {};

/// One item of a line: a fixed text, or a field in a display format. A
/// field's value comes from a field of a record buffer, a value the report
/// keeps (a saved key, a total, a unit cost), `REPORT_GROUP`, or the page
/// date; it is read each time the band prints.
struct BandItem {
  int col = 1;
  std::string text;  ///< fixed text (when format is none)
  Format format = Format::None();
  FieldRef source = {};
  bool page_date = false;  ///< the page date instead of a source
};

/// A fixed text at a column.
inline BandItem text(int col, std::string s) { return {col, std::move(s)}; }
/// A value at a column, written by its display format.
inline BandItem field(int col, Format format, FieldRef source) { return {col, "", format, source}; }
inline BandItem field(int col, Format format, const Total& total) {
  return field(col, format, FieldRef(total.held()));
}
inline BandItem field(int col, Format format, PageDate) { return {col, "", format, {}, true}; }

/// One line of a band: printed at its stored length (trailing blanks
/// included), or blank.
struct Line {
  int length = 0;  ///< 0: a blank line
  std::vector<BandItem> items;
};
inline Line line(int length, std::vector<BandItem> items) { return {length, std::move(items)}; }
inline Line blank() { return {}; }

class Band {
 public:
  /// A band without lines: a single CR.
  Band();
  explicit Band(std::vector<Line> lines);

  /// The number of LFs: what the band adds to the line counter.
  int lines() const { return lines_; }
  /// The band's bytes with every field holding its source's current value.
  const std::string& fill(Date page_date);
  /// The bytes as laid out, fields as last filled (blank before any fill).
  const std::string& bytes() const { return bytes_; }

 private:
  struct Slot {
    std::size_t offset;
    Format format;
    FieldRef source;
    bool page_date;
  };
  std::string bytes_;
  std::vector<Slot> slots_;
  int lines_ = 0;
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
  /// printer's run.
  void close();

  /// The usual start of a run: the single CR, the file at the start of the
  /// key order, the page dated, the first record read ahead, the page dated
  /// again and the report opened. False when the file has no record.
  bool start(KeyedFile& file, KeyId key);
  /// After a detail line: the page dated and the next record read ahead.
  /// False at the end of the file.
  bool advance(KeyedFile& file);

  int line_counter() const { return lines_; }
  bool is_open() const { return open_; }

 private:
  void footer();
  void header();

  void read_whole();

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
};

/// A page header band: three blank lines (every page header starts with
/// them), then its own lines.
inline Band page_header_band(std::vector<Line> lines) {
  lines.insert(lines.begin(), 3, blank());
  return Band(std::move(lines));
}

/// Reads the next record of `file` in its key order; false (and the buffer
/// unchanged) when none follows.
bool read_ahead(KeyedFile& file);

/// `n` characters `c`: the rules under the column headings.
inline std::string rule(int n, char c = '=') { return std::string(static_cast<std::size_t>(n), c); }
