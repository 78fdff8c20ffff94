#pragma once
/// A printer that keeps every byte it is sent, and can be told to fail; and
/// `visible`, which shows a printed stream with its control bytes as marks so
/// that a failing comparison diffs line by line.

#include <functional>
#include <string>
#include <string_view>

#include "base/printer.h"

class CapturePrinter : public Printer {
 public:
  bool begin(std::string* error) override {
    if (fail_begin > 0) {
      --fail_begin;
      *error = "PRINTER NOT READY";
      return false;
    }
    ++runs;
    return true;
  }
  bool write(std::string_view bytes, std::string* error) override {
    if (while_writing) while_writing();
    if (fail_writes > 0) {
      --fail_writes;
      *error = "PRINTER NOT READY";
      return false;
    }
    out.append(bytes);
    ++writes;
    return true;
  }
  bool end(std::string* error) override {
    if (fail_end > 0) {
      --fail_end;
      *error = "PRINTER NOT READY";
      return false;
    }
    ++ends;
    return true;
  }

  std::string destination() const override { return name; }

  /// Small, so that a small report is several blocks.
  std::size_t block_size() const override { return block; }

  std::string out;  ///< everything written, in order
  std::string name = "the test printer";  ///< what destination() says
  std::size_t block = 64 * 1024;
  /// Runs inside every write, where a slow printer keeps the program waiting.
  std::function<void()> while_writing;
  int runs = 0;
  int writes = 0;
  int fail_begin = 0;   ///< the next n begin() calls fail
  int fail_writes = 0;  ///< the next n write() calls fail
  int fail_end = 0;     ///< the next n end() calls fail
  int ends = 0;         ///< runs ended
};

/// CR as "<CR>", LF as "<LF>" and a line break; every other byte as it is.
inline std::string visible(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else {
      out += c;
    }
  }
  return out;
}
