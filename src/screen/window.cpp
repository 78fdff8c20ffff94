/*
 * Places a window on the screen, draws it from its spec and puts everything back when it closes.
 * The constructor reads the screen's current area to choose the position, saves what it will cover
 * and then draws; the destructor restores help, cells and cursor. Values travel from variable to
 * screen through display and back through take_all, both by way of the field's format. The drawing
 * calls turn window positions into screen positions and pass them to the shared Screen.
 */
#include "screen/window.h"

#include "base/keys.h"

#include <algorithm>

#include "base/cp437.h"

std::string to_cp437(std::string_view utf8) { return cp437::from_utf8(utf8, '?'); }

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

namespace {

// Where a window of rows x cols opens, given the area last used: below and to
// the right of it when there is room, above or to the left when there is
// room there, and centred on an axis that has room on neither side.
int place_row(const Area& area, int rows) {
  const int a = area.row;
  if (kScreenRows - a >= rows) return a + 1;
  if (a - 1 < rows) return (kScreenRows - rows) / 2 + 1;
  return a - rows;
}

int place_col(const Area& area, int cols) {
  const int x = area.col, w = area.cols;
  if (kScreenCols + 1 - x - w >= cols) return x + w;
  if (x < cols) return (kScreenCols - cols) / 2 + 1;
  // Unlike a window placed above, this one overlaps the area by a column: with x = 70 and 20
  // columns it covers 51 to 70.
  return x - cols + 1;
}

}  // namespace

Window::Window(Screen& screen, WindowSpec spec) : screen_(screen), spec_(std::move(spec)) {
  top_ = place_row(screen_.current_area(), spec_.rows);
  left_ = place_col(screen_.current_area(), spec_.cols);
  saved_cursor_ = screen_.cursor();
  // The cells must be saved before the first write below, or closing would bring back the window's
  // own drawing.
  covered_.emplace(screen_, Area{top_, left_, spec_.rows, spec_.cols});
  screen_.push_help(&spec_.help);

  const std::string blanks(static_cast<std::size_t>(std::max(spec_.cols, 0)), ' ');
  for (int r = 1; r <= spec_.rows; ++r) write(r, 1, blanks, spec_.attr);
  // Painted areas come before texts and fields, because an item without a colour (-1) takes the
  // one already in its cells.
  for (const auto& p : spec_.painted) paint(p.row, p.col, p.rows, p.cols, p.attr);
  for (const auto& t : spec_.texts) write(t.row, t.col, to_cp437(t.text), t.attr ? *t.attr : -1);
  for (std::size_t i = 0; i < spec_.displays.size(); ++i) display_value(static_cast<int>(i));
  for (std::size_t i = 0; i < spec_.fields.size(); ++i) {
    const FieldSpec& f = spec_.fields[i];
    if (f.kind == FieldKind::entry) {
      display(static_cast<int>(i) + 1);
    } else if (f.kind == FieldKind::menu) {
      for (const auto& item : f.items) write(item.row, item.col, to_cp437(item.text));
    }
  }
  next_ = 1;
  screen_.set_last_key(0);
}

Window::~Window() {
  screen_.pop_help();
  // Reset by hand so that the cells are back before the cursor is set; left to the member's own
  // destructor, it would happen after this body.
  covered_.reset();
  screen_.set_cursor(saved_cursor_);
}

void Window::display_all() {
  for (std::size_t i = 0; i < spec_.fields.size(); ++i) display(static_cast<int>(i) + 1);
  for (std::size_t i = 0; i < spec_.displays.size(); ++i) display_value(static_cast<int>(i));
}

void Window::display(int field) {
  if (field < 1 || field > static_cast<int>(spec_.fields.size())) return;
  const FieldSpec& f = spec_.fields[static_cast<std::size_t>(field) - 1];
  if (f.kind != FieldKind::entry && f.kind != FieldKind::pass_through) return;
  const std::string shown = format_field(f.var, f.format);
  // An empty result leaves the cells as they are, so an old value is not wiped out.
  if (shown.empty()) return;
  write(f.row, f.col, shown, f.attr ? *f.attr : -1);
}

void Window::display_value(int display_index) {
  if (display_index < 0 || display_index >= static_cast<int>(spec_.displays.size())) return;
  const DisplayField& d = spec_.displays[static_cast<std::size_t>(display_index)];
  write(d.row, d.col, format_field(d.var, d.format), d.attr ? *d.attr : -1);
}

void Window::take_all() {
  for (const FieldSpec& f : spec_.fields) {
    if (!edits(f)) continue;
    const std::string shown = text(f.row, f.col, f.format.width);
    // Compared before leading blanks are removed, since the display being matched still has them.
    if (shown == format_field(f.var, f.format)) continue;
    store_field(f.var, f.format, f.left_justify ? left_justified(shown) : shown);
  }
}

void Window::select(int field) { next_ = field; }

void Window::write(int row, int col, std::string_view cp437, int attr) {
  screen_.write(top_ + row - 1, left_ + col - 1, cp437, attr);
}

void Window::paint(int row, int col, int rows, int cols, Attr attr) {
  screen_.paint({top_ + row - 1, left_ + col - 1, rows, cols}, attr);
}

void Window::blank(int row, int col, int rows, int cols) {
  // The blanked area also becomes the screen's current area, so it decides where the next window
  // opens.
  screen_.blank({top_ + row - 1, left_ + col - 1, rows, cols});
}

void Window::scroll(int row, int col, int rows, int cols, int n) {
  screen_.scroll({top_ + row - 1, left_ + col - 1, rows, cols}, n);
}

void Window::show_cursor(int row, int col) { screen_.show_cursor(top_ + row - 1, left_ + col - 1); }

std::string Window::text(int row, int col, int width) const {
  return screen_.text(top_ + row - 1, left_ + col - 1, width);
}

const Cell& Window::cell(int row, int col) const { return screen_.at(top_ + row - 1, left_ + col - 1); }

int Window::accept_with_exits(const std::vector<int>& also) {
  // Alerts last from one accept to the next; without clearing, keys from an earlier call would
  // still end this one.
  screen_.clear_alerts();
  screen_.alert(key::CtrlEsc);
  screen_.alert(key::CtrlEnter);
  for (int code : also) screen_.alert(code);
  return accept();
}
