#include "tables/scrolling_table.h"

#include <algorithm>
#include <string>

#include "frame/context.h"
#include "base/keys.h"
#include "base/text.h"

namespace {

bool locator_key(int code) { return key::printable(code) || code == key::Backspace; }

/// One run of a table: the working values of the run and its routines.
class TableRun {
 public:
  TableRun(Context& ctx, const TableSpec& spec)
      : ctx_(ctx), spec_(spec), file_(*spec.file), window_(ctx.screen, window_spec(spec)) {}

  void run();

 private:
  static WindowSpec window_spec(const TableSpec& spec);

  bool has_locator() const { return spec_.locator_width > 0; }
  int list_field() const { return has_locator() ? 3 : 2; }

  // Routines; each returns false when the table leaves.
  bool first_sentinel(int key);
  void locator_sentinel(int key);
  bool list_routine(int key);
  bool update_locator(int key);

  void page_fill();
  void row_display(int row);
  void row_read();
  void locate();
  /// Call the form with `request`; true when it wrote the record.
  bool call_form(std::int16_t request);
  /// After a form wrote the record now in the buffer: rebuild the page with
  /// the bar on it.
  void fill_around_written();

  void blank_rows(int first, int count);

  Context& ctx_;
  const TableSpec& spec_;
  KeyedFile& file_;
  Window window_;

  int bar_row_ = 1;
  int rows_in_use_ = 0;
  std::int16_t saved_action_ = 0;
  RecordNumber start_pointer_ = 0;
  int locator_length_ = 0;
};

WindowSpec TableRun::window_spec(const TableSpec& spec) {
  WindowSpec w = spec.window;
  w.fields.push_back({.kind = FieldKind::pass_through, .row = spec.sentinel_row, .col = spec.sentinel_col});
  if (spec.locator_width > 0) {
    w.fields.push_back({.kind = FieldKind::pass_through, .row = spec.sentinel_row, .col = spec.sentinel_col});
  }
  w.fields.push_back({.kind = FieldKind::list,
                      .row = spec.list_row,
                      .col = spec.list_col,
                      .rows = kPageSize,
                      .width = spec.list_width});
  return w;
}

void TableRun::run() {
  Screen& screen = ctx_.screen;
  saved_action_ = ctx_.ACTION;
  screen.hide_cursor();
  bar_row_ = 1;

  if (ctx_.ACTION == action::lookup) {
    file_.set_at(spec_.key);
    // A start value beyond the last key shows the last page with the bar on
    // the last record, as a locate does.
    if (file_.eof()) {
      file_.previous();
    } else {
      file_.next();
    }
    start_pointer_ = file_.error_code() == 0 ? file_.pointer() : 0;
    file_.skip(-1);
    page_fill();
    if (start_pointer_ != 0) {
      // Put the start record back into the buffer; reading it makes it
      // current, so step on to the last row to keep the table's position.
      file_.get(start_pointer_);
      file_.skip(static_cast<int>(std::min<std::int64_t>(file_.records(), kPageSize)) - bar_row_);
    }
  } else {
    file_.set(spec_.key);
    page_fill();
  }

  for (;;) {
    rows_in_use_ = static_cast<int>(std::min<std::int64_t>(file_.records(), kPageSize));
    ctx_.ACTION = saved_action_;  // undo what a form left in it
    start_pointer_ = 0;
    if (file_.records() == 0) {
      file_.clear();
      ctx_.ACTION = action::add;
      spec_.form(ctx_);
      if (file_.records() == 0) return;  // ACTION as the form left it
      file_.set(spec_.key);
      page_fill();
      bar_row_ = 1;
      // The cycle starts again, so the first key on the new record already
      // sees the call's request: to a look-up caller the 0 the form left
      // would mean "picked".
      continue;
    }

    window_.set_bar_row(bar_row_);
    const int field = window_.accept_with_exits();
    const int key = screen.last_key();
    if (field == list_field()) bar_row_ = window_.bar_row();
    if (key == key::CtrlEsc) return;

    if (field == 1) {
      if (!first_sentinel(key)) return;
    } else if (has_locator() && field == 2) {
      locator_sentinel(key);
    } else if (field == list_field()) {
      if (!list_routine(key)) return;
    }
  }
}

bool TableRun::first_sentinel(int key) { return key != key::Esc; }

void TableRun::locator_sentinel(int key) {
  if (key == key::Esc) {
    window_.write(spec_.locator_row, spec_.locator_col, std::string(spec_.locator_width, ' '));
    ctx_.screen.hide_cursor();
    window_.select(1);
  } else {
    locator_length_ = 0;
    window_.show_cursor(spec_.locator_row, spec_.locator_col);
  }
}

/// The locator part of the list routine. False when the rest of the routine
/// is put off because more typing is already waiting.
bool TableRun::update_locator(int key) {
  const int width = spec_.locator_width;
  std::string text = window_.text(spec_.locator_row, spec_.locator_col, width);
  if (key::printable(key)) {
    if (locator_length_ < width) {
      text = text.substr(0, locator_length_) + static_cast<char>(key);
      ++locator_length_;
    }
  } else if (key == key::Backspace) {
    if (locator_length_ > 0) {
      --locator_length_;
      text = text.substr(0, locator_length_);
    }
  } else {
    locator_length_ = 0;
    text.clear();
  }
  text.resize(width, ' ');
  window_.write(spec_.locator_row, spec_.locator_col, text);
  window_.show_cursor(spec_.locator_row, spec_.locator_col + locator_length_);

  spec_.locator_target(ctx_, trim_right(text));

  if (locator_key(ctx_.screen.peek_key())) return false;
  if (locator_length_ > 0) locate();
  return true;
}

bool TableRun::list_routine(int key) {
  if (has_locator() && !update_locator(key)) return true;

  switch (key) {
    case key::Ins:
      file_.clear();
      if (call_form(action::add)) fill_around_written();
      break;
    case key::Enter:
    case key::CtrlEnter:
      row_read();
      if (ctx_.ACTION == action::lookup && key == key::Enter) {
        ctx_.ACTION = action::none;
        return false;
      }
      if (call_form(action::change)) {
        fill_around_written();
      } else {
        file_.skip(rows_in_use_ - bar_row_);
      }
      break;
    case key::Del:
      row_read();
      if (call_form(action::remove)) {
        file_.skip(-bar_row_);
        page_fill();
      } else {
        file_.skip(rows_in_use_ - bar_row_);
      }
      break;
    case key::Down:
      if (!file_.eof()) {
        window_.scroll(spec_.list_row, spec_.list_col, kPageSize, spec_.list_width, 1);
        file_.next();
        row_display(bar_row_);
      }
      break;
    case key::PgDn:
      if (file_.eof()) {
        bar_row_ = rows_in_use_;
      } else {
        page_fill();
      }
      break;
    case key::CtrlPgDn:
      bar_row_ = rows_in_use_;
      if (!file_.eof()) {
        file_.set(spec_.key);
        file_.skip(-kPageSize);
        page_fill();
      }
      break;
    case key::Up:
      file_.skip(-(kPageSize - 1));
      if (!file_.bof()) {
        file_.previous();
        if (file_.error_code() == 0) {
          window_.scroll(spec_.list_row, spec_.list_col, kPageSize, spec_.list_width, -1);
          row_display(bar_row_);
        } else if (file_.error_code() == file_error::not_available) {
          file_.next();
        }
      }
      file_.skip(kPageSize - 1);
      break;
    case key::PgUp:
      file_.skip(-(kPageSize - 1));
      if (file_.bof()) {
        bar_row_ = 1;
        file_.skip(kPageSize - 1);
      } else {
        file_.skip(-(kPageSize + 1));
        page_fill();
      }
      break;
    case key::CtrlPgUp:
      file_.set(spec_.key);
      bar_row_ = 1;
      page_fill();
      break;
    default:
      break;
  }
  return true;
}

bool TableRun::call_form(std::int16_t request) {
  // The form opens just below the bar: the list field left the bar as the
  // current area when it completed.
  ctx_.ACTION = request;
  spec_.form(ctx_);
  return ctx_.ACTION == action::none;
}

void TableRun::fill_around_written() {
  start_pointer_ = file_.pointer();
  file_.set_at(spec_.key);
  file_.skip(-1);
  page_fill();
}

void TableRun::page_fill() {
  // A page is read as one read transaction rather than one per read.
  ReadSnapshot reads(ctx_.engine);
  file_.skip(kPageSize - 1);
  if (file_.eof()) {
    file_.set(spec_.key);
    file_.skip(-kPageSize);
  } else {
    file_.skip(-(kPageSize - 1));
  }
  int saved_bar_row = bar_row_;
  for (int row = 1; row <= kPageSize; ++row) {
    if (file_.eof()) break;
    file_.next();
    if (file_.error_code() != 0) break;
    row_display(row);
    if (file_.pointer() == start_pointer_) saved_bar_row = row;
  }
  bar_row_ = saved_bar_row;
  file_.clear();
  const std::int64_t records = file_.records();
  if (records < kPageSize) blank_rows(static_cast<int>(records) + 1, kPageSize - static_cast<int>(records));
}

void TableRun::blank_rows(int first, int count) {
  window_.blank(spec_.list_row + first - 1, spec_.list_col, count, spec_.list_width);
}

void TableRun::row_display(int row) {
  const int window_row = spec_.list_row + row - 1;
  for (const TableColumn& c : spec_.columns) {
    window_.write(window_row, c.col, format_field(c.var, c.format));
  }
}

void TableRun::row_read() {
  file_.skip(-(rows_in_use_ - bar_row_ + 1));
  file_.next();
}

void TableRun::locate() {
  file_.set_at(spec_.key);
  if (file_.eof()) {
    file_.previous();
  } else {
    file_.next();
  }
  start_pointer_ = file_.pointer();
  file_.skip(-1);
  page_fill();
}

}  // namespace

void run_table(Context& ctx, const TableSpec& spec) {
  TableRun run(ctx, spec);
  run.run();
}
