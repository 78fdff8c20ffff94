#pragma once
/// The byte stream of one report run on its way to the printer.
///
/// Bytes are collected into blocks of the printer's `block_size` and each
/// goes to the printer with one write, so a report of a million lines costs
/// a few hundred writes, not a million. A printer fault (the printer cannot be reached, a block
/// cannot be written, the run cannot be finished) brings up the device-error
/// prompt, which offers three answers:
///  - Retry: the failed operation is tried again (the same block is sent
///    again; the printers keep a failed block out whole, so nothing is
///    printed twice);
///  - Ignore: the failed operation is dropped and the report goes on; when
///    the printer could not be reached at all, the rest of the run has
///    nowhere to go and is dropped with it;
///  - Abort: the program ends (throws ProgramEnd with status 4).
/// The blocks go to the printer on a thread of their own (`PrinterThread`),
/// one at a time and in order, while the report lays out the next; a fault
/// of a block is answered when the report has its next block ready, or at
/// the run's end. The data files are not left locked while the printer or
/// the prompt waits: the run's read transaction is let go
/// (`Engine::pause_read`) before the report waits for the printer, before
/// the prompt, before the run's last block and its end, and at the end of a
/// block when the run has held its read for `kLongestRead`, so that another
/// program's write never waits long for a report.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "reports/printer_thread.h"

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

  /// Starts the printer's run.
  explicit PrintStream(Context& ctx);
  /// A run that ends without `finish` (an exception passing through) waits
  /// for the block that is out.
  ~PrintStream();
  PrintStream(const PrintStream&) = delete;
  PrintStream& operator=(const PrintStream&) = delete;

  void put(std::string_view bytes);
  void put(char c);
  /// Sends what is left and ends the printer's run.
  void finish();

 private:
  /// Sends the full block to the printer's thread.
  void flush();
  /// Waits for the block that is out, answering its fault.
  void settle();
  /// Lets go of the run's read transaction; the next read takes a new one.
  void pause();
  /// Runs `op` (a call of the printer), with the prompt on its fault: true
  /// when it went through, false when the user chose to ignore it.
  template <class Op>
  bool attempt(Op op);
  template <class Op>
  bool answer_fault(std::string error, Op op);

  Context& ctx_;
  const std::size_t block_size_;
  std::string block_;    ///< being filled
  std::string sending_;  ///< out on the printer's thread
  std::unique_ptr<PrinterThread> thread_;  ///< made when the first block is full
  std::chrono::steady_clock::time_point paused_at_;
  bool started_ = false;
  bool finished_ = false;
};
