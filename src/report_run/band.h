#pragma once
/// A band of a report: a block of lines, each sent at its stored length,
/// with fixed texts and value fields at their columns.
///
/// Its bytes are laid out once, when the band is made; printing only writes
/// the current values into their places:
///  - blank lines at the start of the band: one LF each, then one CR;
///  - each printed line: its characters, one LF for its end and one more LF
///    for every blank line after it, then one CR (line feed before carriage
///    return);
///  - one more CR at the end of every band, so a band without lines is a
///    single CR.
/// A band's line count is the number of its LFs (its lines, blank or not).
///
/// Printing is in two steps, so that the second can run on the printer's
/// thread while the report reads on (`PrintStream`): `capture` copies the
/// values the band's fields show, as they stand, and `BandLayout::write`
/// lays the band out with them later. The layout is shared and never
/// changes, so whoever holds a captured band keeps its layout alive, and
/// the band itself may go.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/date.h"
#include "screen/field_ref.h"
#include "screen/format.h"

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
inline BandItem field(int col, Format format, PageDate) { return {col, "", format, {}, true}; }

/// One line of a band: printed at its stored length (trailing blanks
/// included), or blank.
struct Line {
  int length = 0;  ///< 0: a blank line
  std::vector<BandItem> items;
};
inline Line line(int length, std::vector<BandItem> items) { return {length, std::move(items)}; }
inline Line blank() { return {}; }

/// How a band is laid out: its bytes with blanks where its fields go, and
/// each field's place, format and the kind and size of its value.
class BandLayout {
 public:
  enum class Value : std::uint8_t { none, text, number, date, figure };
  /// How a field is written, chosen when the band is made: the common
  /// cases straight from the value, the others the general way.
  enum class How : std::uint8_t { decimal, text, date8, other };
  struct Slot {
    std::size_t offset;
    Format format;
    Value value;
    How how;
    std::uint16_t size;  ///< of the value as captured
  };

  /// Lays the band out into `out` (`bytes().size()` bytes), its fields
  /// showing the values `captured` by `Band::capture`.
  void write(const char* captured, char* out) const;

  const std::string& bytes() const { return bytes_; }
  /// The size of a band's captured values.
  std::size_t captured_size() const { return captured_size_; }
  int lines() const { return lines_; }

 private:
  friend class Band;
  static How how_of(Value value, Format format);
  static void write_other(const Slot& s, const char* values, char* out);

  std::string bytes_;
  std::vector<Slot> slots_;
  std::size_t captured_size_ = 0;
  int lines_ = 0;
};

class Band {
 public:
  /// A band without lines: a single CR.
  Band();
  explicit Band(std::vector<Line> lines);

  /// The number of LFs: what the band adds to the line counter.
  int lines() const { return layout_->lines(); }
  /// Copies the values its fields show now (the page date for a page date
  /// field) to `out`, `layout().captured_size()` bytes.
  void capture(Date page_date, char* out) const;
  /// The band's bytes with every field holding its source's current value.
  const std::string& fill(Date page_date);
  /// The bytes as last filled (blank fields before any fill).
  const std::string& bytes() const { return filled_; }
  const std::shared_ptr<const BandLayout>& layout() const { return layout_; }

 private:
  std::shared_ptr<const BandLayout> layout_;
  /// Where each field's value is read from (null for the page date) and
  /// its size.
  struct Capture {
    const void* from;
    std::size_t size;
  };
  std::vector<Capture> captures_;
  std::string filled_;
};
