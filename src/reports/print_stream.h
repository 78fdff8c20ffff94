#pragma once
/// The byte stream of one report run on its way to the printer.
///
/// Bytes are collected into large blocks and each block goes to the printer
/// with one write, so a report of a million lines costs a few hundred writes,
/// not a million. A printer fault (the printer cannot be reached, a block
/// cannot be written, the run cannot be finished) brings up the device-error
/// prompt, which offers three answers:
///  - Retry: the failed operation is tried again (the same block is sent
///    again; the printers keep a failed block out whole, so nothing is
///    printed twice);
///  - Ignore: the failed operation is dropped and the report goes on; when
///    the printer could not be reached at all, the rest of the run has
///    nowhere to go and is dropped with it;
///  - Abort: the program ends (throws ProgramEnd with status 4).
/// The data files are not left locked while the printer or the prompt
/// waits: a run's read transaction is let go before every block goes out
/// (`Engine::pause_read`), a few hundred times in a run of a million lines.

#include <string>
#include <string_view>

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
  static constexpr std::size_t kBlock = 64 * 1024;

  /// Starts the printer's run.
  explicit PrintStream(Context& ctx);
  PrintStream(const PrintStream&) = delete;
  PrintStream& operator=(const PrintStream&) = delete;

  void put(std::string_view bytes);
  void put(char c);
  /// Sends what is left and ends the printer's run.
  void finish();

 private:
  void flush();
  template <class Op>
  bool attempt(Op op);

  Context& ctx_;
  std::string block_;
  bool started_ = false;
  bool finished_ = false;
};
