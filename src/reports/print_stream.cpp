#include "reports/print_stream.h"

#include <string>
#include <vector>

#include "frame/context.h"
#include "base/keys.h"
#include "base/program_end.h"
#include "screen/window.h"

namespace {

constexpr int kCols = 52;
constexpr std::size_t kWidth = kCols - 4;  // a reason's line, with a blank on each side
constexpr int kMostLines = kScreenRows - 4;  // the box never outgrows the screen
constexpr Attr kColour = on(white, red);

// The reason in lines of at most kWidth characters, broken at blanks. A word
// longer than a line, as a path is, breaks after the last "/" that fits, or
// else where the line is full. A reason that would not fit on the screen
// (no real one comes near) loses lines from its middle, so that its start
// and its cause, which comes last, are both seen.
std::vector<std::string> reason_lines(std::string_view reason) {
  std::vector<std::string> lines;
  std::string line;
  auto word_start = [](std::string_view s) { return s.find_first_not_of(' '); };
  for (std::size_t at = word_start(reason); at != std::string_view::npos; at = word_start(reason)) {
    reason.remove_prefix(at);
    std::string_view word = reason.substr(0, reason.find(' '));
    reason.remove_prefix(word.size());
    while (!word.empty()) {
      if (line.empty() ? word.size() <= kWidth : line.size() + 1 + word.size() <= kWidth) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
        continue;
      }
      const std::size_t slash = word.substr(0, kWidth).rfind('/');
      const std::size_t cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : kWidth;
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.size() > static_cast<std::size_t>(kMostLines)) {
    const std::size_t head = kMostLines / 2;
    const std::size_t tail = kMostLines - head - 1;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(head), lines.end() - static_cast<std::ptrdiff_t>(tail));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(head), "...");
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The reason's lines from row 2 on, a blank row, the question, the border.
WindowSpec fault_window(int reason_rows) {
  const int question = reason_rows + 3;
  const int rows = question + 1;
  WindowSpec spec{
      .rows = rows,
      .cols = kCols,
      .attr = kColour,
      .texts =
          {
              {1, 1, "┌" + repeat("─", kCols - 2) + "┐"},
              {1, 19, " Printer error "},
              {question, 3, "Retry, Ignore or Abort? (R/I/A)"},
              {rows, 1, "└" + repeat("─", kCols - 2) + "┘"},
          },
  };
  for (int row = 2; row < rows; ++row) {
    spec.texts.push_back({row, 1, "│"});
    spec.texts.push_back({row, kCols, "│"});
  }
  return spec;
}

}  // namespace

FaultAnswer printer_fault(Context& ctx, std::string_view error) {
  Screen& screen = ctx.screen;
  const int last_key = screen.last_key();
  FaultAnswer answer;
  {
    const std::vector<std::string> lines = reason_lines(to_cp437(error));
    Window window(screen, fault_window(static_cast<int>(lines.size())));
    for (std::size_t i = 0; i < lines.size(); ++i) window.write(2 + static_cast<int>(i), 3, lines[i]);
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
  // Gone from the terminal at once, not at the next key: a retry may wait
  // for the printer as long again.
  screen.flush();
  return answer;
}

PrintStream::PrintStream(Context& ctx) : ctx_(ctx), block_size_(ctx.printer.block_size()) {
  // Room for the last band that fills a block.
  block_.reserve(block_size_ + 4096);
  sending_.reserve(block_size_ + 4096);
  started_ = attempt([&](std::string* e) { return ctx_.printer.begin(e); });
}

PrintStream::~PrintStream() = default;

void PrintStream::pause() {
  ctx_.engine.pause_read();
  paused_at_ = std::chrono::steady_clock::now();
}

template <class Op>
bool PrintStream::attempt(Op op) {
  // No file stays locked while the printer takes its time: a slow device, a
  // pipe nobody reads, a command that has not ended.
  pause();
  std::string error;
  return op(&error) || answer_fault(std::move(error), op);
}

template <class Op>
bool PrintStream::answer_fault(std::string error, Op op) {
  for (;;) {
    // Nor while the prompt waits for a key.
    pause();
    if (printer_fault(ctx_, error) == FaultAnswer::ignore) return false;
    error.clear();
    if (op(&error)) return true;
  }
}

void PrintStream::put(std::string_view bytes) {
  block_.append(bytes);
  if (block_.size() >= block_size_) flush();
}

void PrintStream::put(char c) {
  block_.push_back(c);
  if (block_.size() >= block_size_) flush();
}

void PrintStream::settle() {
  if (!thread_ || !thread_->out()) return;
  if (!thread_->done()) pause();
  std::string error;
  if (!thread_->wait(&error)) {
    // Retry writes the block again here, and the run goes on from it.
    answer_fault(std::move(error), [&](std::string* e) { return ctx_.printer.write(sending_, e); });
  }
}

void PrintStream::flush() {
  if (!started_ || block_.empty()) {
    block_.clear();
    return;
  }
  settle();
  if (std::chrono::steady_clock::now() - paused_at_ >= kLongestRead) pause();
  if (!thread_) thread_ = std::make_unique<PrinterThread>(ctx_.printer);
  std::swap(block_, sending_);
  block_.clear();
  thread_->send(sending_);
}

void PrintStream::finish() {
  if (finished_) return;
  finished_ = true;
  settle();
  thread_.reset();
  if (started_ && !block_.empty()) attempt([&](std::string* e) { return ctx_.printer.write(block_, e); });
  block_.clear();
  if (started_) attempt([&](std::string* e) { return ctx_.printer.end(e); });
}
