#pragma once
/// The byte stream of one report run on its way to the printer.
///
/// The report hands over bands as it prints them (their values captured as
/// they stand) and bytes of its own. They are laid out and written on the
/// printer's thread (`PrinterThread`) while the report reads on: laying out
/// and writing hundreds of megabytes costs about as much as reading the
/// records. What the report hands over is collected into batches of half a
/// block; the printer's thread lays each batch out into blocks of the
/// printer's `block_size` and writes each full block with one write, so a
/// report of a million lines costs a few hundred writes, not a million. One
/// batch is out at a time, so the printer gets everything in order.
///
/// A printer fault (the printer cannot be reached, a block cannot be
/// written, the run cannot be finished) brings up the device-error prompt,
/// on the report's own thread, when the report next hands over a batch or
/// ends. It offers three answers:
///  - Retry: the failed operation is tried again (the same block is sent
///    again; the printers keep a failed block out whole, so nothing is
///    printed twice), and the run goes on from there;
///  - Ignore: the failed operation is dropped and the report goes on; when
///    the printer could not be reached at all, the rest of the run has
///    nowhere to go and is dropped with it;
///  - Abort: the program ends (throws ProgramEnd with status 4).
///
/// The printer may give a run up (Printer::go_on, asked by the report every
/// few hundred records): the report then reads no further, and nothing more
/// of the run is laid out, written or ended.
///
/// The data files are not left locked while the printer or the prompt
/// waits: the run's read transaction is let go (`Engine::pause_read`)
/// before the report waits for the printer's thread, before the prompt,
/// before the run's last block and its end, and when a batch is handed
/// over after the run has held its read for `kLongestRead`, so that another
/// program's write never waits long for a report.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/printer.h"
#include "report_run/band.h"
#include "report_run/printer_thread.h"

struct Context;

enum class FaultAnswer { retry, ignore, abort };

/// The device-error prompt: a small window with the fault's text, whole, on
/// as many lines as it takes (a long path breaks after a "/"), and "Retry,
/// Ignore or Abort? (R/I/A)". R or Enter retries, I ignores, A, Esc
/// or Ctrl+Esc abort; other keys beep. Abort throws ProgramEnd{4,
/// "printer: <text>"}; otherwise the window closes and the answer returns.
FaultAnswer printer_fault(Context& ctx, std::string_view error);

class PrintStream {
 public:
  static constexpr std::chrono::milliseconds kLongestRead{100};

  /// Starts the run of the context's report printer (the printer, or the
  /// spool of a report shown on the screen).
  explicit PrintStream(Context& ctx);
  /// A run that ends without `finish` (an exception passing through) waits
  /// for the batch that is out, and lays out and writes nothing more.
  ~PrintStream();
  PrintStream(const PrintStream&) = delete;
  PrintStream& operator=(const PrintStream&) = delete;

  /// The band with its fields' values as they are now.
  void put(const Band& band, Date page_date) {
    const BandLayout* layout = band.layout().get();
    if (layout != last_layout_ && std::find(kept_.begin(), kept_.end(), layout) == kept_.end()) keep_layout(band);
    last_layout_ = layout;
    if (!started_) return;
    band.capture(page_date, append(last_layout_, last_layout_->captured_size()));
    last_bytes_ = std::string::npos;
    if (batch_.size >= batch_size_) flush();
  }
  void put(std::string_view bytes);
  void put(char c);
  /// Sends what is left and ends the printer's run.
  void finish();
  /// Asks the printer whether the run goes on; once it says no, the run is
  /// given up.
  void ask_printer();
  /// The printer gave the run up.
  bool given_up() const { return given_up_; }
  /// True while nothing of the run has been dropped: no fault was answered
  /// with Ignore.
  bool whole() const { return !dropped_; }

 private:
  /// What the batch holds for each band or run of bytes, followed by the
  /// band's captured values or the bytes.
  struct Entry {
    const BandLayout* layout;  ///< null: bytes
    std::size_t size;          ///< of what follows
  };

  /// A batch's bytes: a buffer that only grows, so that adding an entry
  /// neither clears nor checks more than it must.
  struct Batch {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    /// `n` more bytes at the end.
    char* grow(std::size_t n) {
      if (size + n > capacity) reserve(std::max(2 * capacity, size + n));
      char* at = data.get() + size;
      size += n;
      return at;
    }
    void reserve(std::size_t n);
  };

  char* append(const BandLayout* layout, std::size_t size) {
    char* at = batch_.grow(sizeof(Entry) + size);
    const Entry entry{layout, size};
    std::memcpy(at, &entry, sizeof entry);
    return at + sizeof(Entry);
  }
  /// Keeps the band's layout among those the batches may name.
  void keep_layout(const Band& band);
  /// Hands the batch to the printer's thread.
  void flush();
  /// Waits for the batch that is out, answering its faults.
  void settle();
  /// Lays out the batch from where it stands and writes each full block:
  /// false with the printer's reason when a block fails (it stays to be
  /// written again). On the printer's thread, or on this one after a fault.
  bool lay_out(std::string* error);
  /// Lets go of the run's read transaction; the next read takes a new one.
  void pause();
  /// Runs `op` (a call of the printer), with the prompt on its fault: true
  /// when it went through, false when the user chose to ignore it.
  template <class Op>
  bool attempt(Op op);
  /// The prompt on `error`, and `op` again, until it goes through (true) or
  /// the user ignores the fault and `ignored()` says not to go on (false).
  template <class Op, class Ignored>
  bool answer_faults(std::string error, Op op, Ignored ignored);

  Context& ctx_;
  Printer& printer_;
  const std::size_t block_size_;
  const std::size_t batch_size_;
  Batch batch_;    ///< being collected
  std::size_t last_bytes_ = std::string::npos;  ///< the batch's last entry, when it is bytes
  Batch sending_;  ///< out on the printer's thread, laid out from `at_`
  std::size_t at_ = 0;
  std::string block_;    ///< laid out, not yet written
  bool block_failed_ = false;  ///< `block_` is full and the printer refused it
  /// The layouts of the bands in the batches, kept for as long as a batch
  /// may name them.
  std::vector<std::shared_ptr<const BandLayout>> layouts_;
  /// The same as plain pointers, searched for every band put.
  std::vector<const BandLayout*> kept_;
  const BandLayout* last_layout_ = nullptr;  ///< the layout of the band put last
  std::unique_ptr<PrinterThread> thread_;  ///< made when the first batch is handed over
  std::chrono::steady_clock::time_point paused_at_;
  /// The run is being given up: the printer's thread stops where it is.
  std::atomic<bool> abandoned_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool given_up_ = false;
  bool dropped_ = false;
};
