#include "reports/print_stream.h"

#include "frame/context.h"
#include "base/keys.h"
#include "base/program_end.h"
#include "screen/window.h"

namespace {

constexpr int kRows = 5;
constexpr int kCols = 52;
constexpr Attr kColour = on(white, red);

WindowSpec fault_window() {
  return WindowSpec{
      .rows = kRows,
      .cols = kCols,
      .attr = kColour,
      .texts =
          {
              {1, 1, "┌" + repeat("─", kCols - 2) + "┐"},
              {1, 19, " Printer error "},
              {2, 1, "│"},
              {2, kCols, "│"},
              {3, 1, "│"},
              {3, kCols, "│"},
              {4, 1, "│"},
              {4, kCols, "│"},
              {4, 3, "Retry, Ignore or Abort? (R/I/A)"},
              {5, 1, "└" + repeat("─", kCols - 2) + "┘"},
          },
  };
}

}  // namespace

FaultAnswer printer_fault(Context& ctx, std::string_view error) {
  Screen& screen = ctx.screen;
  const int last_key = screen.last_key();
  FaultAnswer answer;
  {
    Window window(screen, fault_window());
    window.write(2, 3, to_cp437(error).substr(0, kCols - 4));
    screen.hide_cursor();
    for (;;) {
      const int k = screen.read_key();
      if (k == 'r' || k == 'R' || k == key::Enter) {
        answer = FaultAnswer::retry;
      } else if (k == 'i' || k == 'I') {
        answer = FaultAnswer::ignore;
      } else if (k == 'a' || k == 'A' || k == key::Esc || k == key::CtrlEsc) {
        answer = FaultAnswer::abort;
      } else {
        screen.beep();
        continue;
      }
      break;
    }
  }
  // The prompt is no window of the procedures: the key that answered it is
  // not theirs to see.
  screen.set_last_key(last_key);
  if (answer == FaultAnswer::abort) throw ProgramEnd{4, "printer: " + std::string(error)};
  return answer;
}

PrintStream::PrintStream(Context& ctx) : ctx_(ctx) {
  block_.reserve(kBlock + 4096);
  started_ = attempt([&](std::string* e) { return ctx_.printer.begin(e); });
}

template <class Op>
bool PrintStream::attempt(Op op) {
  std::string error;
  // No file stays locked while the printer takes its time (a slow device, a
  // pipe nobody reads) or the prompt waits for a key; the report's next read
  // takes its read transaction again.
  ctx_.engine.pause_read();
  while (!op(&error)) {
    if (printer_fault(ctx_, error) == FaultAnswer::ignore) return false;
    error.clear();
  }
  return true;
}

void PrintStream::put(std::string_view bytes) {
  block_.append(bytes);
  if (block_.size() >= kBlock) flush();
}

void PrintStream::put(char c) {
  block_.push_back(c);
  if (block_.size() >= kBlock) flush();
}

void PrintStream::flush() {
  if (started_ && !block_.empty()) attempt([&](std::string* e) { return ctx_.printer.write(block_, e); });
  block_.clear();
}

void PrintStream::finish() {
  if (finished_) return;
  finished_ = true;
  flush();
  if (started_) attempt([&](std::string* e) { return ctx_.printer.end(e); });
}
