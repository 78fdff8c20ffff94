// Cost of the terminal layer per key press: what the writer does for a typed
// character, a highlight moved, a list scrolled by one row and a full redraw
// (bytes sent and time taken), and how fast the key decoder reads input.
// Prints the median and 99th percentile of each, in microseconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "platform/ansi_writer.h"
#include "platform/key_decoder.h"

namespace {

using bench::Clock;
using bench::measure;
using bench::Stats;

// A table window over a shaded background, showing rows first..first+17.
ScreenBuffer table_screen(int first, int bar) {
  ScreenBuffer b;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) b.at(r, c) = {0xB0, 0x17};
    b.at(r, 10) = {0xBA, 0x1F};
    b.at(r, 61) = {0xBA, 0x1F};
  }
  for (int r = 4; r <= 21; ++r) {
    char text[64];
    std::snprintf(text, sizeof text, " %06d  Cost item number %-6d  %12.2f ", first + r, first + r, (first + r) * 1.25);
    std::string line(text);
    line.resize(50, ' ');
    for (int c = 11; c <= 60; ++c) {
      b.at(r, c) = {static_cast<std::uint8_t>(line[c - 11]), r == bar ? Attr{0x70} : Attr{0x1E}};
    }
  }
  return b;
}

void report(const char* what, std::size_t bytes, Stats s) {
  std::printf("%-40s %6zu bytes  median %8.2f us  p99 %8.2f us\n", what, bytes, s.median, s.p99);
}

}  // namespace

int main() {
  const int runs = 2000;
  for (ColourMode mode : {ColourMode::ansi16, ColourMode::truecolor}) {
    std::printf("== %s\n", mode == ColourMode::truecolor ? "truecolor" : "16 colours");
    AnsiWriter w(mode);
    ScreenBuffer screen = table_screen(0, 4);
    CursorState cursor{true, 10, 20};
    std::string out;

    out = w.render(screen, cursor);
    std::size_t bytes = 0;
    Stats s = measure(
        runs, [&] { w.invalidate(); },
        [&] {
          out = w.render(screen, cursor);
          bytes = out.size();
        });
    report("full redraw", bytes, s);

    int n = 0;
    s = measure(
        runs,
        [&] {
          ++n;
          screen.at(10, 20 + n % 30).ch = static_cast<std::uint8_t>('a' + n % 26);
        },
        [&] {
          out = w.render(screen, cursor);
          bytes = out.size();
        });
    report("typed character", bytes, s);

    int bar = 4;
    s = measure(
        runs,
        [&] {
          bar = bar == 21 ? 4 : bar + 1;
          screen = table_screen(0, bar);
        },
        [&] {
          out = w.render(screen, cursor);
          bytes = out.size();
        });
    report("highlight bar moved one row", bytes, s);

    int first = 0;
    s = measure(
        runs,
        [&] {
          ++first;
          screen = table_screen(first, 21);
          w.scrolled({4, 11, 18, 50}, 1);
        },
        [&] {
          out = w.render(screen, cursor);
          bytes = out.size();
        });
    report("list scrolled one row (hint)", bytes, s);

    AnsiWriter plain(mode);
    plain.render(table_screen(0, 21), cursor);
    first = 0;
    s = measure(
        runs, [&] { screen = table_screen(++first, 21); },
        [&] {
          out = plain.render(screen, cursor);
          bytes = out.size();
        });
    report("list scrolled one row (no hint)", bytes, s);
  }

  // Decoder throughput on a mix of text, cursor keys and kitty sequences.
  std::string input;
  while (input.size() < (1u << 20)) input += "hello \x1b[A\x1b[1;5D\x1b[13;5u\xC3\xA9\r\x1b[21~";
  KeyDecoder d;
  std::size_t keys = 0;
  const Stats s = measure(
      20, [] {},
      [&] {
        for (std::size_t i = 0; i < input.size(); i += 256) {
          d.feed(std::string_view(input).substr(i, 256));
          while (d.next()) ++keys;
        }
        d.expire();
        while (d.next()) ++keys;
      });
  std::printf("== key decoder\n%-40s %6.0f MB/s (%zu keys per MB)\n", "1 MB of mixed input", 1.0 / (s.median / 1e6),
              keys / 20);
  return 0;
}
