#pragma once
/// A report kept for the screen: the printer a report runs into when it is
/// to be shown rather than printed, and then the pages read back from it.
///
/// The report's bytes go, exactly as a printer gets them, into one spool
/// file; the position of each page's first line goes into another. Only a
/// block of the page positions is held in memory, so memory stays the same
/// whatever the report's size. Reading a line finds its page's position and
/// reads on from there: less than a page.
///
/// The bytes are read as a line printer reads them, the way the PDF files
/// are drawn: LF moves down a line (keeping the column), CR back to column
/// 1, and every other byte is a code page 437 character in the next column
/// (byte 0 a blank). A line is what stands between two LFs; what stands
/// past column 80 is not shown. Every 66 LFs make a page. A report's pages
/// are whole, so its lines are 66 times its pages (the CRs after the last
/// LF make no line).
///
/// A spool that cannot be written (a full disk) gives the run up: the
/// report reads no further, and `failed()` says why.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/printer.h"
#include "base/spool_file.h"

/// A growing array of numbers kept in a spool file: only the block being
/// filled, and the one last read, are in memory.
class SpooledNumbers {
 public:
  explicit SpooledNumbers(std::unique_ptr<SpoolFile> file);
  /// Appends `value`; false with `error` set when its block cannot be
  /// written.
  bool push(std::uint64_t value, std::string* error);
  std::size_t size() const { return written_ + filling_.size(); }
  /// Number `i` (below size()); false with `error` set when it cannot be
  /// read.
  bool get(std::size_t i, std::uint64_t* value, std::string* error);

 private:
  static constexpr std::size_t kBlock = 512;
  std::unique_ptr<SpoolFile> file_;
  std::vector<std::uint64_t> filling_;  ///< the numbers from `written_` on
  std::size_t written_ = 0;             ///< numbers in the file
  std::vector<std::uint64_t> read_;     ///< one block of the file
  std::size_t read_block_ = static_cast<std::size_t>(-1);
};

class ReportSpool : public Printer {
 public:
  static constexpr int kPageLines = 66;
  static constexpr int kWidth = 80;

  /// `text` takes the report's bytes, `pages` the position of each page.
  ReportSpool(std::unique_ptr<SpoolFile> text, std::unique_ptr<SpoolFile> pages);

  // While the report runs. `write` is called on the printer's thread, the
  // rest on the report's own.
  bool begin(std::string* error) override;
  /// Keeps the bytes. Never fails: a spool that cannot be written gives the
  /// run up at the next `go_on` instead of asking the printer prompt.
  bool write(std::string_view bytes, std::string* error) override;
  bool end(std::string* error) override;
  /// The screen, where a report shown goes.
  std::string destination() const override { return "the screen"; }
  /// False once the spool could not be written, or when `watch` says to
  /// stop.
  bool go_on() override;
  /// What `go_on` also asks: the screen's part of the run (its progress and
  /// Esc).
  void watch(std::function<bool()> watcher) { watcher_ = std::move(watcher); }
  /// Whole pages written so far; read from any thread.
  long pages_so_far() const { return pages_so_far_.load(std::memory_order_relaxed); }
  /// The spool could not be written: the run was given up, and `error`
  /// says why.
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  const std::string& error() const { return error_; }

  // Once the run is over.
  long lines() const { return line_feeds_ + (tail_shows_ ? 1 : 0); }
  long pages() const { return (lines() + kPageLines - 1) / kPageLines; }
  /// Lines `first` to `first + count - 1` (from 1) as shown, kWidth cells
  /// each; lines beyond the last are blank. False with `error` set when the
  /// spool cannot be read.
  bool read_lines(long first, int count, std::vector<std::string>* out, std::string* error);
  /// The first line from `from` to the last, and then from the first up to
  /// `from` - 1, that shows `text` (ASCII letters in either case): its
  /// number in `found`, 0 when there is none. False with `error` set when
  /// the spool cannot be read.
  bool find(std::string_view text, long from, long* found, std::string* error);
  /// The report's bytes from the first to the last, in pieces.
  bool copy(const std::function<void(std::string_view)>& to, std::string* error);

 private:
  /// Where line `line` starts: its first byte and the column it starts in.
  bool locate(long line, std::uint64_t* offset, int* column, std::string* error);
  /// The line that holds the byte at `offset`.
  bool line_at(std::uint64_t offset, long* line, std::string* error);
  void fail(std::string error);

  std::unique_ptr<SpoolFile> text_;
  SpooledNumbers pages_;
  std::function<bool()> watcher_;
  // Kept by `write`, on the printer's thread.
  std::uint64_t size_ = 0;  ///< bytes written
  long line_feeds_ = 0;
  int column_ = 0;           ///< where the next byte stands
  bool tail_shows_ = false;  ///< a byte other than CR came after the last LF
  std::atomic<long> pages_so_far_ = 0;
  std::atomic<bool> failed_ = false;
  std::string error_;
};

/// Whether `shown` (a line as read_lines gives it) holds `text`, ASCII
/// letters in either case, and where: the columns (from 0) of each time it
/// does.
std::vector<int> columns_of(std::string_view shown, std::string_view text);
