#include "scrolling_table/table_page.h"

#include <algorithm>

namespace {

int page_rows(TableSource& file) { return static_cast<int>(file.records_up_to(kPageSize)); }

}  // namespace

void TablePage::open_first() {
  bar_row_ = 1;
  file_.set();
  fill();
}

void TablePage::open_at_value() {
  bar_row_ = 1;
  file_.set_at();
  // A start value beyond the last key shows the last page with the bar on
  // the last record, as a locate does.
  if (file_.eof()) {
    file_.previous();
  } else {
    file_.next();
  }
  start_pointer_ = file_.error_code() == 0 ? file_.pointer() : 0;
  file_.skip(-1);
  fill();
  if (start_pointer_ != 0) {
    // Put the start record back into the buffer; reading it makes it
    // current, so step on to the last row to keep the rule.
    file_.get(start_pointer_);
    file_.skip(page_rows(file_) - bar_row_);
  }
}

void TablePage::start_cycle() {
  rows_in_use_ = page_rows(file_);
  start_pointer_ = 0;
}

void TablePage::open_on_first_record() {
  file_.set();
  fill();
  bar_row_ = 1;
}

void TablePage::read_bar_record() {
  file_.skip(-(rows_in_use_ - bar_row_ + 1));
  file_.next();
}

void TablePage::back_to_last_row() { file_.skip(rows_in_use_ - bar_row_); }

void TablePage::fill_around_current() {
  start_pointer_ = file_.pointer();
  file_.set_at();
  file_.skip(-1);
  fill();
}

void TablePage::fill_after_delete() {
  file_.skip(-bar_row_);
  fill();
}

void TablePage::locate() {
  file_.set_at();
  if (file_.eof()) {
    file_.previous();
  } else {
    file_.next();
  }
  start_pointer_ = file_.pointer();
  file_.skip(-1);
  fill();
}

void TablePage::line_down() {
  if (file_.eof()) return;
  rows_.scroll(1);
  file_.next();
  rows_.show(bar_row_);
}

void TablePage::line_up() {
  file_.skip(-(kPageSize - 1));
  if (!file_.bof()) {
    file_.previous();
    if (file_.error_code() == 0) {
      rows_.scroll(-1);
      rows_.show(bar_row_);
    } else if (file_.error_code() == file_error::not_available) {
      file_.next();
    }
  }
  file_.skip(kPageSize - 1);
}

void TablePage::page_down() {
  if (file_.eof()) {
    bar_row_ = rows_in_use_;
  } else {
    fill();
  }
}

void TablePage::page_up() {
  file_.skip(-(kPageSize - 1));
  if (file_.bof()) {
    bar_row_ = 1;
    file_.skip(kPageSize - 1);
  } else {
    file_.skip(-(kPageSize + 1));
    fill();
  }
}

void TablePage::last_page() {
  bar_row_ = rows_in_use_;
  if (!file_.eof()) {
    file_.set();
    file_.skip(-kPageSize);
    fill();
  }
}

void TablePage::first_page() {
  file_.set();
  bar_row_ = 1;
  fill();
}

void TablePage::fill() {
  // A page is read as one read transaction rather than one per read.
  ReadSnapshot reads(engine_);
  file_.skip(kPageSize - 1);
  if (file_.eof()) {
    file_.set();
    file_.skip(-kPageSize);
  } else {
    file_.skip(-(kPageSize - 1));
  }
  int saved_bar_row = bar_row_;
  for (int row = 1; row <= kPageSize; ++row) {
    if (file_.eof()) break;
    file_.next();
    if (file_.error_code() != 0) break;
    rows_.show(row);
    if (file_.pointer() == start_pointer_) saved_bar_row = row;
  }
  bar_row_ = saved_bar_row;
  file_.clear();
  const int records = page_rows(file_);
  if (records < kPageSize) rows_.blank(records + 1, kPageSize - records);
}
