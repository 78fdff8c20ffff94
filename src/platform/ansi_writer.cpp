#include "platform/ansi_writer.h"

#include <algorithm>

#include "base/cp437.h"

namespace {

// The PC orders the colours blue, green, red by bit; ANSI numbers them red,
// green, blue. This is the ANSI number of each PC colour 0 to 7.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr unsigned kVga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The standard 256-colour palette beyond its first 16 entries: a 6x6x6
// cube (16 + 36r + 6g + b, each step one of the levels below) and a ramp of
// 24 greys (232 + i is 8 + 10i on every channel).
constexpr int kCubeLevel[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

constexpr unsigned palette_rgb(int entry) {
  if (entry >= 232) {
    const unsigned v = static_cast<unsigned>(8 + 10 * (entry - 232));
    return (v << 16) | (v << 8) | v;
  }
  const int i = entry - 16;
  return (static_cast<unsigned>(kCubeLevel[i / 36]) << 16) |
         (static_cast<unsigned>(kCubeLevel[i / 6 % 6]) << 8) | static_cast<unsigned>(kCubeLevel[i % 6]);
}

constexpr int distance(unsigned a, unsigned b) {
  int d = 0;
  for (int shift : {16, 8, 0}) {
    const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += x * x;
  }
  return d;
}

// The nearest palette entry of each VGA colour, worked out once.
constexpr std::array<int, 16> kPalette256 = [] {
  std::array<int, 16> out{};
  for (int c = 0; c < 16; ++c) {
    int best = 16;
    for (int e = 17; e < 256; ++e) {
      if (distance(palette_rgb(e), kVga[c]) < distance(palette_rgb(best), kVga[c])) best = e;
    }
    out[c] = best;
  }
  return out;
}();

int fg_of(Attr a) { return a & 0x0F; }
int bg_of(Attr a) { return (a >> 4) & 0x07; }
bool blink_of(Attr a) { return (a & 0x80) != 0; }

void number(std::string& out, int n) { out += std::to_string(n); }

void param(std::string& out, std::string_view p) {
  if (out.back() != '[') out += ';';
  out += p;
}

void param(std::string& out, int n) { param(out, std::to_string(n)); }

void rgb(std::string& out, int selector, int colour) {
  const unsigned v = kVga[colour];
  param(out, selector);
  out += ";2;";
  number(out, static_cast<int>(v >> 16));
  out += ';';
  number(out, static_cast<int>((v >> 8) & 0xFF));
  out += ';';
  number(out, static_cast<int>(v & 0xFF));
}

void cup(std::string& out, int row, int col) {
  out += "\x1b[";
  if (row != 1 || col != 1) number(out, row);
  if (col != 1) {
    out += ';';
    number(out, col);
  }
  out += 'H';
}

void indexed(std::string& out, int selector, int colour) {
  param(out, selector);
  out += ";5;";
  number(out, kPalette256[colour]);
}

}  // namespace

bool vt_console(std::string_view term) {
  return term.starts_with("linux") || term.starts_with("vt") || term == "ansi" || term == "cons25";
}

ColourMode colour_mode(std::string_view term, std::string_view colorterm, std::string_view no_color) {
  if (!no_color.empty()) return ColourMode::none;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::truecolor;
  if (vt_console(term)) return ColourMode::ansi8;
  if (term.ends_with("256color")) return ColourMode::ansi256;
  return ColourMode::ansi16;
}

int palette256(int pc_colour) { return kPalette256[pc_colour & 0x0F]; }

namespace {

// How light a PC colour looks, 0 to 255 (the weights of luma).
constexpr int luma(int pc_colour) {
  const unsigned v = kVga[pc_colour & 0x0F];
  return static_cast<int>((299 * (v >> 16) + 587 * ((v >> 8) & 0xFF) + 114 * (v & 0xFF)) / 1000);
}

}  // namespace

MonoLook mono_look(Attr attr) {
  return MonoLook{.reverse = luma(bg_of(attr)) > luma(fg_of(attr)),
                  .bold = fg_of(attr) >= 8,
                  .blink = blink_of(attr)};
}

void AnsiWriter::invalidate() {
  shadow_ = Shadow{};
  clear_ = true;
  hints_.clear();
  hints_overflowed_ = false;
}

void AnsiWriter::set_rows(int rows) {
  rows = std::clamp(rows, 1, kScreenRows);
  if (rows == rows_) return;
  rows_ = rows;
  invalidate();
}

void AnsiWriter::scrolled(const Area& area, int n) {
  if (clear_) return;  // everything is written anyway
  if (hints_overflowed_) return;
  if (hints_.size() == kMaxHints) {
    // Too many moves to weigh one by one: the plain diff repairs them all.
    hints_.clear();
    hints_overflowed_ = true;
    return;
  }
  hints_.push_back({area, n});
}

std::string AnsiWriter::render(const ScreenBuffer& buffer, const CursorState& cursor) {
  std::string out;
  Shadow& s = shadow_;

  if (clear_) {
    // Clears what lies outside the 25 by 80 cells of a larger terminal; the
    // cells themselves are all written below.
    out += "\x1b[0m\x1b[2J";
    clear_ = false;
  }

  {
    // Take each scroll only when scrolling and then repairing the rest costs
    // fewer bytes than repairing without it.
    std::string plain, scrolled, scratch;
    for (const Hint& h : hints_) {
      Shadow trial = s;
      scrolled.clear();
      if (!scroll(trial, h, scrolled)) continue;
      // diff() moves the shadow it is given along: weigh both on copies.
      Shadow without = s, with = trial;
      plain.clear();
      diff(buffer, without, plain);
      scratch.clear();
      diff(buffer, with, scratch);
      if (scrolled.size() + scratch.size() < plain.size()) {
        out += scrolled;
        s = trial;
      }
    }
  }
  hints_.clear();
  hints_overflowed_ = false;

  const bool hide_first = !cursor.visible && (!s.cursor_known || s.cursor_shown);
  if (hide_first) {
    out += "\x1b[?25l";
    s.cursor_known = true;
    s.cursor_shown = false;
  }

  diff(buffer, s, out);

  if (cursor.visible) {
    const int row = std::clamp(cursor.row, 1, rows_);
    const int col = std::clamp(cursor.col, 1, kScreenCols);
    move_to(s, row, col, out);
    if (!s.cursor_known || !s.cursor_shown) {
      out += "\x1b[?25h";
      s.cursor_known = true;
      s.cursor_shown = true;
    }
  }
  return out;
}

void AnsiWriter::diff(const ScreenBuffer& buffer, Shadow& s, std::string& out) const {
  for (int row = 1; row <= rows_; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const int i = (row - 1) * kScreenCols + (col - 1);
      const Cell& want = buffer.cells[i];
      if (s.known[i] && s.cells[i] == want) continue;
      move_to(s, row, col, out);
      set_attr(s, want.attr, out);
      out += want.ch == 0 ? std::string_view(" ") : cp437::utf8(want.ch);
      s.cells[i] = want;
      s.known[i] = true;
      // With autowrap off the cursor stays on the last column.
      s.col = col < kScreenCols ? col + 1 : 0;
    }
  }
}

void AnsiWriter::move_to(Shadow& s, int row, int col, std::string& out) const {
  if (s.row == row && s.col == col) return;
  if (s.row == row && s.col != 0 && s.col < col) {
    // Forward on the same row: rewrite the cells skipped over when they are
    // known, in the current colour and shorter than a cursor move.
    const int from = (row - 1) * kScreenCols + (s.col - 1);
    const int gap = col - s.col;
    std::string forward = "\x1b[" + std::to_string(gap) + "C";
    std::string same;
    bool can_rewrite = s.attr_known;
    for (int i = from; i < from + gap && can_rewrite && same.size() < forward.size(); ++i) {
      can_rewrite = s.known[i] && s.cells[i].attr == s.attr;
      same += s.cells[i].ch == 0 ? std::string_view(" ") : cp437::utf8(s.cells[i].ch);
    }
    if (!can_rewrite) same = forward;
    out += same.size() < forward.size() ? same : forward;
  } else if (col == 1 && s.row == row) {
    out += '\r';
  } else if (col == 1 && s.row != 0 && s.row + 1 == row) {
    out += "\r\n";  // never on the last row, so it never scrolls
  } else {
    cup(out, row, col);
  }
  s.row = row;
  s.col = col;
}

void AnsiWriter::set_attr(Shadow& s, Attr attr, std::string& out) const {
  if (s.attr_known && s.attr == attr) return;
  if (mode_ == ColourMode::none && s.attr_known && mono_look(s.attr) == mono_look(attr)) {
    s.attr = attr;  // another colour, but the same look
    return;
  }
  out += "\x1b[";
  colour_params(attr, s, out);
  out += 'm';
  s.attr_known = true;
  s.attr = attr;
}

void AnsiWriter::colour_params(Attr attr, const Shadow& s, std::string& out) const {
  if (mode_ == ColourMode::none) {
    // Three attributes: reset and set what the cell needs.
    const MonoLook look = mono_look(attr);
    out += '0';
    if (look.reverse) param(out, 7);
    if (look.bold) param(out, 1);
    if (look.blink) param(out, 5);
    return;
  }
  const bool all = !s.attr_known;
  if (all) out += '0';
  const Attr old = s.attr;
  const int fg = fg_of(attr), bg = bg_of(attr);
  switch (mode_) {
    case ColourMode::truecolor:
      if (all || fg != fg_of(old)) rgb(out, 38, fg);
      if (all || bg != bg_of(old)) rgb(out, 48, bg);
      break;
    case ColourMode::ansi256:
      if (all || fg != fg_of(old)) indexed(out, 38, fg);
      if (all || bg != bg_of(old)) indexed(out, 48, bg);
      break;
    case ColourMode::ansi16:
      if (all || fg != fg_of(old)) param(out, fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8]);
      if (all || bg != bg_of(old)) param(out, 40 + kAnsiOfPc[bg]);
      break;
    case ColourMode::none:
      break;  // answered above
    case ColourMode::ansi8: {
      const bool bold = fg >= 8, was_bold = fg_of(old) >= 8;
      if (bold && (all || !was_bold)) param(out, 1);
      if (!bold && !all && was_bold) param(out, 22);
      if (all || (fg & 7) != (fg_of(old) & 7)) param(out, 30 + kAnsiOfPc[fg & 7]);
      if (all || bg != bg_of(old)) param(out, 40 + kAnsiOfPc[bg]);
      break;
    }
  }
  if (blink_of(attr) && (all || !blink_of(old))) param(out, 5);
  if (!blink_of(attr) && !all && blink_of(old)) param(out, 25);
}

bool AnsiWriter::scroll(Shadow& s, const Hint& h, std::string& out) const {
  const int top = h.area.row, bottom = h.area.row + h.area.rows - 1;
  const int n = h.n < 0 ? -h.n : h.n;
  if (h.n == 0 || top < 1 || bottom > rows_ || n >= h.area.rows) return false;
  // Margins over the rows, then line feeds at the bottom margin (or reverse
  // line feeds at the top one), which every terminal of the vt100 line
  // understands; the margins are reset at once.
  out += "\x1b[";
  number(out, top);
  out += ';';
  number(out, bottom);
  out += 'r';
  cup(out, h.n > 0 ? bottom : top, 1);
  for (int i = 0; i < n; ++i) out += h.n > 0 ? "\x1b" "D" : "\x1b" "M";
  out += "\x1b[r";
  s.row = s.col = 1;  // resetting the margins homes the cursor

  auto move_row = [&s](int to, int from) {
    for (int c = 0; c < kScreenCols; ++c) {
      const int t = (to - 1) * kScreenCols + c, f = (from - 1) * kScreenCols + c;
      s.cells[t] = s.cells[f];
      s.known[t] = s.known[f];
    }
  };
  auto forget_row = [&s](int row) {
    for (int c = 0; c < kScreenCols; ++c) s.known[(row - 1) * kScreenCols + c] = false;
  };
  if (h.n > 0) {
    for (int r = top; r <= bottom - n; ++r) move_row(r, r + n);
    for (int r = bottom - n + 1; r <= bottom; ++r) forget_row(r);
  } else {
    for (int r = bottom; r >= top + n; --r) move_row(r, r - n);
    for (int r = top; r < top + n; ++r) forget_row(r);
  }
  return true;
}
