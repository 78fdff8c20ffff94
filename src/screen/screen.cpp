#include "screen/screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "base/text.h"

namespace {

// Line characters of the boxes the screen draws itself (code page 437).
constexpr char kDoubleH = '\xCD';
constexpr char kDoubleV = '\xBA';
constexpr char kDoubleTL = '\xC9';
constexpr char kDoubleTR = '\xBB';
constexpr char kDoubleBL = '\xC8';
constexpr char kDoubleBR = '\xBC';

constexpr Attr kBoxAttr = on(white, red);
constexpr int kMessageMax = 46;

bool inside(int row, int col) { return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols; }

}  // namespace

/// A box the screen puts up over everything (the stop and halt boxes): it
/// keeps what it covers and the cursor, and gives them back when it closes.
/// Centred on the screen; lines are drawn centred inside the double frame.
class ScreenBox {
 public:
  ScreenBox(Screen& screen, std::string_view title, const std::vector<std::string>& lines)
      : screen_(screen), saved_cursor_(screen.cursor()) {
    for (const auto& l : lines) lines_.push_back(l.substr(0, kScreenCols - 8));
    int inner = static_cast<int>(title.size()) + 4;
    for (const auto& l : lines_) inner = std::max(inner, static_cast<int>(l.size()) + 6);
    cols_ = inner + 2;
    rows_ = static_cast<int>(lines.size()) * 2 + 3;
    top_ = (kScreenRows - rows_) / 2 + 1;
    left_ = (kScreenCols - cols_) / 2 + 1;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) saved_.push_back(screen.at(top_ + r, left_ + c));

    std::string top(cols_, kDoubleH);
    top.front() = kDoubleTL;
    top.back() = kDoubleTR;
    const std::string heading = " " + std::string(title) + " ";
    top.replace((cols_ - heading.size()) / 2, heading.size(), heading);
    std::string middle(cols_, ' ');
    middle.front() = kDoubleV;
    middle.back() = kDoubleV;
    std::string bottom(cols_, kDoubleH);
    bottom.front() = kDoubleBL;
    bottom.back() = kDoubleBR;

    screen.write(top_, left_, top, kBoxAttr);
    for (int r = 1; r < rows_ - 1; ++r) screen.write(top_ + r, left_, middle, kBoxAttr);
    screen.write(top_ + rows_ - 1, left_, bottom, kBoxAttr);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const int width = static_cast<int>(lines_[i].size());
      screen.write(top_ + 2 + static_cast<int>(i) * 2, left_ + (cols_ - width) / 2, lines_[i], kBoxAttr);
    }
    screen.hide_cursor();
  }

  ~ScreenBox() {
    std::size_t i = 0;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) screen_.at(top_ + r, left_ + c) = saved_[i++];
    if (saved_cursor_.visible)
      screen_.show_cursor(saved_cursor_.row, saved_cursor_.col);
    else
      screen_.hide_cursor();
  }

  ScreenBox(const ScreenBox&) = delete;
  ScreenBox& operator=(const ScreenBox&) = delete;

 private:
  Screen& screen_;
  CursorState saved_cursor_;
  int rows_ = 0, cols_ = 0, top_ = 1, left_ = 1;
  std::vector<std::string> lines_;
  std::vector<Cell> saved_;
};

Screen::Screen(Keyboard& keyboard, Display& display) : keyboard_(keyboard), display_(display) {}

std::string Screen::text(int row, int col, int width) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  for (int c = col; c < col + width; ++c)
    if (c >= 1 && c <= kScreenCols) out.push_back(static_cast<char>(buffer_.at(row, c).ch));
  return out;
}

void Screen::write(int row, int col, std::string_view cp437, int attr) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (!inside(row, c)) continue;
    const auto ch = static_cast<std::uint8_t>(cp437[i]);
    if (ch == 0) continue;
    Cell& cell = buffer_.at(row, c);
    cell.ch = ch;
    if (forced_)
      cell.attr = forced_attr_;
    else if (attr >= 0)
      cell.attr = static_cast<Attr>(attr);
  }
}

void Screen::paint(const Area& area, Attr attr) {
  const Attr a = forced_ ? forced_attr_ : attr;
  for (int r = area.row; r < area.row + area.rows; ++r)
    for (int c = area.col; c < area.col + area.cols; ++c)
      if (inside(r, c)) buffer_.at(r, c).attr = a;
}

void Screen::blank(const Area& area) {
  for (int r = area.row; r < area.row + area.rows; ++r)
    for (int c = area.col; c < area.col + area.cols; ++c) {
      if (!inside(r, c)) continue;
      Cell& cell = buffer_.at(r, c);
      cell.ch = ' ';
      if (forced_) cell.attr = forced_attr_;
    }
  current_area_ = area;
}

void Screen::scroll(const Area& area, int n) {
  if (n == 0 || area.rows <= 0 || area.cols <= 0) return;
  const int first = std::max(area.row, 1), last = std::min(area.row + area.rows - 1, kScreenRows);
  const int left = std::max(area.col, 1), right = std::min(area.col + area.cols - 1, kScreenCols);
  if (first > last || left > right) return;
  auto move_row = [&](int to, int from) {
    for (int c = left; c <= right; ++c) buffer_.at(to, c) = buffer_.at(from, c);
  };
  auto clear_row = [&](int r) {
    for (int c = left; c <= right; ++c) buffer_.at(r, c).ch = ' ';
  };
  const int height = last - first + 1;
  const int shift = std::min(n > 0 ? n : -n, height);
  if (n > 0) {
    for (int r = first; r <= last - shift; ++r) move_row(r, r + shift);
    for (int r = last - shift + 1; r <= last; ++r) clear_row(r);
  } else {
    for (int r = last; r >= first + shift; --r) move_row(r, r - shift);
    for (int r = first; r < first + shift; ++r) clear_row(r);
  }
  display_.scrolled(area, n);
}

void Screen::set_forced_colour(Attr attr) {
  forced_ = true;
  forced_attr_ = attr;
}

void Screen::drop_forced_colour() { forced_ = false; }

void Screen::hide_cursor() { cursor_.visible = false; }

void Screen::show_cursor(int row, int col) {
  cursor_.visible = true;
  cursor_.row = row;
  cursor_.col = col;
}

int Screen::read_key() {
  for (;;) {
    flush();
    const int code = keyboard_.read_key();
    if (code != key::CtrlBreak) return code;
    stop("Ctrl-Break");
  }
}

int Screen::peek_key() {
  const int code = keyboard_.peek_key();
  return code == key::CtrlBreak ? 0 : code;
}

void Screen::beep() { display_.beep(); }

void Screen::flush() { display_.present(buffer_, cursor_); }

void Screen::stop(std::string_view message) {
  std::string_view shown = trim_right(message);
  std::string line;
  if (shown.empty()) {
    line = "NO REASON GIVEN";
  } else {
    if (shown.size() > kMessageMax) shown = shown.substr(0, kMessageMax);
    line = "'" + std::string(shown) + "'";
  }
  ScreenBox box(*this, "Program Stop", {line, "Press Esc to quit program, Enter to continue"});
  for (;;) {
    flush();
    const int code = keyboard_.read_key();
    if (code == key::Esc || code == key::CtrlEsc) throw ProgramEnd{0, ""};
    if (code == key::Enter || code == key::CtrlEnter) return;
    // A second Ctrl+Break while the box is up asks for what is already shown.
    if (code != key::CtrlBreak) beep();
  }
}

void Screen::halt(int code, std::string_view text) {
  const std::string error = std::to_string(code) + ": " + std::string(trim_right(text));
  {
    ScreenBox box(*this, "Program Halt", {"Error " + error, "Press any key to end the program"});
    flush();
    keyboard_.read_key();
  }
  throw ProgramEnd{3, error};
}
