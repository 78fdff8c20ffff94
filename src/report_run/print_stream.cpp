#include "report_run/print_stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "context/context.h"
#include "base/keys.h"
#include "base/program_end.h"
#include "screen/reason_box.h"

namespace {

const Help& printer_fault_help() {
  static const Help help{"Printer error",
                         {
                             {"R, Enter", "tries the printer again, going on from where it stopped"},
                             {"I", "drops what could not be printed and goes on with the report"},
                             {"A, Esc, Ctrl+Esc", "ends the program"},
                             {"any other key", "beeps; the question stays"},
                         }};
  return help;
}

}  // namespace

FaultAnswer printer_fault(Context& ctx, std::string_view error) {
  Screen& screen = ctx.screen;
  const int last_key = screen.last_key();
  FaultAnswer answer;
  {
    const ReasonBox box(screen, "Printer error", error, "Retry, Ignore or Abort? (R/I/A)", printer_fault_help());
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

PrintStream::PrintStream(Context& ctx)
    : ctx_(ctx),
      printer_(ctx.report_printer()),
      block_size_(printer_.block_size()),
      batch_size_(std::max<std::size_t>(block_size_ / 2, 1)) {
  // Room for the last band that fills a batch or a block.
  batch_.reserve(batch_size_ + 4096);
  sending_.reserve(batch_size_ + 4096);
  block_.reserve(block_size_ + 4096);
  started_ = attempt([&](std::string* e) { return printer_.begin(e); });
}

PrintStream::~PrintStream() {
  // Without `finish` the run is being given up: the printer's thread
  // writes no more blocks of it.
  abandoned_ = true;
}

void PrintStream::ask_printer() {
  if (given_up_ || printer_.go_on()) return;
  // What is out on the printer's thread stops where it is, and nothing
  // more is taken.
  given_up_ = true;
  abandoned_ = true;
  started_ = false;
}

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
  return op(&error) || answer_faults(std::move(error), op, [] { return false; });
}

template <class Op, class Ignored>
bool PrintStream::answer_faults(std::string error, Op op, Ignored ignored) {
  for (;;) {
    // Nor while the prompt waits for a key.
    pause();
    if (printer_fault(ctx_, error) == FaultAnswer::ignore) {
      dropped_ = true;
      if (!ignored()) return false;
    }
    error.clear();
    if (op(&error)) return true;
  }
}

void PrintStream::Batch::reserve(std::size_t n) {
  auto bigger = std::make_unique_for_overwrite<char[]>(n);
  if (size > 0) std::memcpy(bigger.get(), data.get(), size);
  data = std::move(bigger);
  capacity = n;
}

void PrintStream::keep_layout(const Band& band) {
  // A run prints a handful of bands. One that makes a new band for every
  // record would keep a layout each: what is out is written first and the
  // layouts let go of, so that memory stays bounded.
  if (layouts_.size() >= 64) {
    flush();
    settle();
    layouts_.clear();
    kept_.clear();
  }
  layouts_.push_back(band.layout());
  kept_.push_back(band.layout().get());
}

void PrintStream::put(std::string_view bytes) {
  if (!started_) return;
  if (last_bytes_ != std::string::npos) {
    // More bytes after bytes: the same entry grows.
    char* at = batch_.grow(bytes.size());
    Entry entry;
    std::memcpy(&entry, batch_.data.get() + last_bytes_, sizeof entry);
    entry.size += bytes.size();
    std::memcpy(batch_.data.get() + last_bytes_, &entry, sizeof entry);
    std::memcpy(at, bytes.data(), bytes.size());
  } else {
    last_bytes_ = batch_.size;
    std::memcpy(append(nullptr, bytes.size()), bytes.data(), bytes.size());
  }
  if (batch_.size >= batch_size_) flush();
}

void PrintStream::put(char c) { put(std::string_view(&c, 1)); }

bool PrintStream::lay_out(std::string* error) {
  for (;;) {
    if (block_failed_ || block_.size() >= block_size_) {
      if (abandoned_) return true;
      if (!printer_.write(block_, error)) {
        block_failed_ = true;
        return false;
      }
      block_failed_ = false;
      block_.clear();
    }
    if (at_ == sending_.size || abandoned_) return true;
    Entry entry;
    std::memcpy(&entry, sending_.data.get() + at_, sizeof entry);
    const char* what = sending_.data.get() + at_ + sizeof entry;
    if (entry.layout) {
      const std::size_t end = block_.size();
      block_.resize(end + entry.layout->bytes().size());
      entry.layout->write(what, block_.data() + end);
    } else {
      block_.append(what, entry.size);
    }
    at_ += sizeof entry + entry.size;
  }
}

void PrintStream::settle() {
  if (!thread_ || !thread_->out()) return;
  if (!thread_->done()) pause();
  std::string error;
  if (thread_->wait(&error)) return;
  // Retry writes the block again, here, and the batch goes on from it;
  // Ignore drops that block and the batch goes on all the same.
  answer_faults(std::move(error), [&](std::string* e) { return lay_out(e); }, [&] {
    block_.clear();
    block_failed_ = false;
    return true;
  });
}

void PrintStream::flush() {
  if (batch_.size == 0) return;
  settle();
  if (std::chrono::steady_clock::now() - paused_at_ >= kLongestRead) pause();
  if (!thread_) thread_ = std::make_unique<PrinterThread>();
  std::swap(batch_, sending_);
  batch_.size = 0;
  last_bytes_ = std::string::npos;
  at_ = 0;
  thread_->send([this](std::string* e) { return lay_out(e); });
}

void PrintStream::finish() {
  if (finished_) return;
  finished_ = true;
  // The last batch is laid out on the printer's thread too; its last,
  // partly filled block is written here.
  flush();
  settle();
  thread_.reset();
  if (!started_) return;
  if (!block_.empty()) attempt([&](std::string* e) { return printer_.write(block_, e); });
  block_.clear();
  attempt([&](std::string* e) { return printer_.end(e); });
}
