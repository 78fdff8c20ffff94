/*
 * Drawing goes into a buffer of cells, and what the user sees follows when flush hands that
 * buffer, the cursor and the front rectangle to the display; read_input does so before each wait.
 * Keys come from the repeat queue first, then from the keyboard, and F1 and Ctrl+Break are
 * answered on the way. Overlays save the cells beneath them and count themselves per column of the
 * status row, so that draw_status can leave covered cells alone.
 */
#include "screen/screen.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/keys.h"

namespace {

bool inside(int row, int col) { return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols; }

// The cells of `area` inside the screen, row by row: what `each(cell)` is
// given, in the order a SavedArea keeps them.
template <class Screenish, class Each>
void each_cell(Screenish& screen, const Area& area, Each each) {
  for (int r = area.row; r < area.row + area.rows; ++r)
    for (int c = area.col; c < area.col + area.cols; ++c)
      if (inside(r, c)) each(screen.at(r, c));
}

}  // namespace

Screen::Screen(Keyboard& keyboard, Display& display) : keyboard_(keyboard), display_(display) {}

std::string Screen::text(int row, int col, int width) const {
  std::string out;
  // A row off the screen gives an empty string, and columns off it are left out, so the result can
  // be shorter than `width`: column 78 with width 5 gives three characters.
  if (row < 1 || row > kScreenRows) return out;
  for (int c = col; c < col + width; ++c)
    if (c >= 1 && c <= kScreenCols) out.push_back(static_cast<char>(buffer_.at(row, c).ch));
  return out;
}

void Screen::write(int row, int col, std::string_view cp437, int attr) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    // The column advances for clipped and zero characters too, so the rest keep their places:
    // "ABCD" written at column -1 shows only "CD", from column 1.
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
  each_cell(*this, area, [&](Cell& cell) { cell.attr = a; });
}

void Screen::blank(const Area& area) {
  each_cell(*this, area, [&](Cell& cell) {
    cell.ch = ' ';
    if (forced_) cell.attr = forced_attr_;
  });
  current_area_ = area;
}

void Screen::scroll(const Area& area, int n) {
  if (n == 0 || area.rows <= 0 || area.cols <= 0) return;
  const int first = std::max(area.row, 1), last = std::min(area.row + area.rows - 1, kScreenRows);
  const int left = std::max(area.col, 1), right = std::min(area.col + area.cols - 1, kScreenCols);
  if (first > last || left > right) return;
  auto move_row = [&](int to, int from) {
    // Whole cells move, colours included, while clear_row changes only the character, so a freed
    // row keeps the colours it had.
    for (int c = left; c <= right; ++c) buffer_.at(to, c) = buffer_.at(from, c);
  };
  auto clear_row = [&](int r) {
    for (int c = left; c <= right; ++c) buffer_.at(r, c).ch = ' ';
  };
  const int height = last - first + 1;
  // The cap makes a large `n` clear the whole rectangle. With rows 5 to 9 and n = 2, rows 7 to 9
  // move to 5 to 7, and 8 and 9 are cleared; with n = 7 the shift is 5, nothing moves and all five
  // are cleared.
  const int shift = std::min(n > 0 ? n : -n, height);
  if (n > 0) {
    for (int r = first; r <= last - shift; ++r) move_row(r, r + shift);
    for (int r = last - shift + 1; r <= last; ++r) clear_row(r);
  } else {
    // Moving down starts at the bottom, since from the top a row would be overwritten before it
    // was copied.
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

void Screen::set_cursor(const CursorState& cursor) {
  if (cursor.visible)
    show_cursor(cursor.row, cursor.col);
  else
    hide_cursor();
}

int Screen::next_input(bool events) {
  for (;;) {
    int code = 0;
    if (!repeated_.empty()) {
      code = repeated_.front();
      repeated_.pop_front();
    } else {
      code = keyboard_.read_key();
    }
    if (events || !key::event(code)) return code;
  }
}

int Screen::read_key() {
  for (;;) {
    const int code = read_input();
    if (!key::event(code)) return code;
  }
}

int Screen::read_input() {
  for (;;) {
    // Done on each round, because a help or stop box that has closed has put its cells back only
    // in the buffer.
    flush();
    const int code = next_input(true);
    // The help changes nothing under it, the status message included.
    if (code == key::F(1)) {
      if (show_help(help())) stop("Ctrl-Break");
      continue;
    }
    // Returned before the message is cleared, so that a mouse event leaves it standing.
    if (key::event(code)) return code;
    set_status("");
    if (code != key::CtrlBreak) return code;
    // Either throws ProgramEnd or returns, and then the wait goes on.
    stop("Ctrl-Break");
  }
}

void Screen::repeat_key(int code, int times) {
  for (int i = 0; i < times; ++i) repeated_.push_back(code);
}

Area Screen::front() const { return fronts_.empty() ? Area{kStatusRow, 1, 1, kScreenCols} : fronts_.back(); }

const Help& Screen::help() const {
  static const Help none{"Help", {}};
  for (auto it = helps_.rbegin(); it != helps_.rend(); ++it)
    if (!(*it)->empty()) return **it;
  return none;
}

namespace {

constexpr Attr kStatusAttr = 0x07;  // the blanked screen's own colours
constexpr std::string_view kHelpKey = "F1 Help";

}  // namespace

std::string counted(long n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

void Screen::show_status_line() {
  status_on_ = true;
  draw_status(1, kScreenCols);
}

void Screen::set_status(std::string_view message) {
  // Cut before the comparison, since status_ holds the cut text; a long message given twice would
  // otherwise look new each time.
  message = message.substr(0, kStatusWidth);
  if (message == status_) return;
  status_ = std::string(message);
  if (status_on_) draw_status(1, kStatusWidth);
}

void Screen::draw_status(int from_col, int to_col) {
  if (!status_on_) return;
  // "F1 Help" has 7 characters, so it starts at column 74; a message ends at column 72 at the
  // latest, which leaves 73 blank.
  const int help_col = kScreenCols - static_cast<int>(kHelpKey.size()) + 1;
  for (int c = from_col; c <= to_col; ++c) {
    if (covered_[static_cast<std::size_t>(c - 1)] > 0) continue;
    std::uint8_t ch = ' ';
    if (c >= help_col) {
      ch = static_cast<std::uint8_t>(kHelpKey[static_cast<std::size_t>(c - help_col)]);
    } else if (c <= static_cast<int>(status_.size())) {
      ch = static_cast<std::uint8_t>(status_[static_cast<std::size_t>(c - 1)]);
    }
    // Set directly rather than through write(), so a forced colour does not reach the status line.
    buffer_.at(kStatusRow, c) = {ch, kStatusAttr};
  }
}

int Screen::peek_key() {
  if (!repeated_.empty()) return repeated_.front();
  int code = keyboard_.peek_key();
  // Events are taken off the keyboard to reach the key behind them; the key itself stays waiting.
  for (; key::event(code); code = keyboard_.peek_key()) keyboard_.read_key();
  // Neither is a key of the procedures.
  return code == key::CtrlBreak || code == key::F(1) ? 0 : code;
}

void Screen::beep() { display_.beep(); }

void Screen::flush() { display_.present(buffer_, cursor_, front()); }

SavedArea::SavedArea(const Screen& screen, const Area& area) : area_(area) {
  each_cell(screen, area, [&](const Cell& cell) { cells_.push_back(cell); });
}

void SavedArea::restore(Screen& screen) {
  std::size_t i = 0;
  // The same rectangle is walked with the same clipping as when it was saved, so `i` meets each
  // cell in its old place.
  each_cell(screen, area_, [&](Cell& cell) { cell = cells_[i++]; });
  *this = {};
}

namespace {

// The columns of `area` on the status line's row, clipped to the screen;
// first > last when it does not reach that row.
std::pair<int, int> status_columns(const Area& area) {
  // The range {1, 0} is empty, so the callers' loops over it do nothing.
  if (area.row > Screen::kStatusRow || area.row + area.rows - 1 < Screen::kStatusRow) return {1, 0};
  return {std::max(area.col, 1), std::min(area.col + area.cols - 1, kScreenCols)};
}

}  // namespace

// The cells are copied here, so the overlay must exist before its window draws anything.
Overlay::Overlay(Screen& screen, const Area& area) : screen_(screen), saved_(screen, area) {
  screen_.fronts_.push_back(area);
  const auto [first, last] = status_columns(area);
  for (int c = first; c <= last; ++c) ++screen_.covered_[static_cast<std::size_t>(c - 1)];
}

Overlay::~Overlay() {
  // Worked out first, because restore() resets the saved area to no rows.
  const auto [first, last] = status_columns(saved_.area());
  saved_.restore(screen_);
  screen_.fronts_.pop_back();
  // The counts must drop before draw_status, which skips covered cells, and the redraw must follow
  // restore(), which brings back the line as it was when the overlay opened.
  for (int c = first; c <= last; ++c) --screen_.covered_[static_cast<std::size_t>(c - 1)];
  // What the status line says may have changed while it was covered.
  if (first <= last) screen_.draw_status(first, last);
}
