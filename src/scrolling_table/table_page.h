#pragma once
/// The page of a scrolling table: which record of the key is on which of the
/// 18 list rows, how far to skip to reach a row's record, and where the bar
/// lands after the page is filled again. It works on the position and record
/// buffer of what the table reads (a file in the order of a key, or two
/// files one after the other: table_source.h) and hands each record it reads
/// to `PageRows` to be shown, so it knows nothing of windows and can be run
/// on a file alone.
///
/// The rule every operation keeps: between two operations the file's current
/// record is the record in the last row in use (row 18, or the last record
/// when the file holds fewer than a page). Every count here starts from it,
/// so reaching the bar's record is a relative skip, never a search of the key.
///
/// A page fill shows the 18 records that follow the current position, or
/// the last 18 of the file when fewer follow (all of them when the file holds
/// fewer). The bar keeps its row unless the start pointer's record comes onto
/// the page: then the bar is on that record.

#include <cstdint>
#include <memory>

#include "data/keyed_file.h"
#include "scrolling_table/table_source.h"

constexpr int kPageSize = 18;

/// Where the page's rows go: the table's list area, or a record of it.
class PageRows {
 public:
  virtual ~PageRows() = default;
  /// Show the record now in the buffer on list row `row` (1 to 18).
  virtual void show(int row) = 0;
  /// Blank `count` rows from row `first` on.
  virtual void blank(int first, int count) = 0;
  /// Move every row by one line: n = 1 up (the last row comes free), n = -1
  /// down (the first row comes free).
  virtual void scroll(int n) = 0;
};

class TablePage {
 public:
  /// The records of `file` in the order of `key`.
  TablePage(KeyedFile& file, KeyId key, Engine& engine, PageRows& rows)
      : own_(std::make_unique<KeyOrder>(file, key)), file_(*own_), engine_(engine), rows_(rows) {}
  /// The records `source` reads, which outlives the page.
  TablePage(TableSource& source, Engine& engine, PageRows& rows) : file_(source), engine_(engine), rows_(rows) {}

  /// Row of the bar, 1 to 18. The list field moves it within the page.
  int bar_row() const { return bar_row_; }
  void set_bar_row(int row) { bar_row_ = row; }
  /// Records on the page, as counted at the start of the cycle.
  int rows_in_use() const { return rows_in_use_; }

  /// Opening: the first page, bar on row 1.
  void open_first();
  /// Opening a look-up: the page from the first record at or after the key
  /// value in the buffer, bar on it and that record in the buffer; past the
  /// last key, the last page with the bar on the last record.
  void open_at_value();
  /// The start of every cycle: the rows in use counted again, no start
  /// pointer.
  void start_cycle();
  /// The first record of a file that was empty: the first page, bar on row 1.
  void open_on_first_record();

  /// The record under the bar into the buffer; it becomes current.
  void read_bar_record();
  /// After a cancelled change or delete, whose form left the bar's record
  /// current: back to the last row in use. Nothing is redrawn.
  void back_to_last_row();
  /// After a form wrote the record now current: the page around it, wherever
  /// it now sorts, with the bar on it.
  void fill_around_current();
  /// After the bar's record was deleted: the page from the same first record.
  void fill_after_delete();
  /// The page from the first record at or after the key value in the buffer
  /// (the last record when none is), with the bar on it.
  void locate();

  // The keys on the list that leave the page or land at its ends.
  void line_down();   ///< Down on row 18: one record more at the bottom
  void line_up();     ///< Up on row 1: one record more at the top
  void page_down();   ///< PgDn
  void page_up();     ///< PgUp
  void last_page();   ///< Ctrl+PgDn
  void first_page();  ///< Ctrl+PgUp

 private:
  /// The page from the current position (the rule above).
  void fill();

  std::unique_ptr<TableSource> own_;
  TableSource& file_;
  Engine& engine_;
  PageRows& rows_;

  int bar_row_ = 1;
  int rows_in_use_ = 0;
  /// Record the bar must land on at the next fill; 0 for none.
  RecordNumber start_pointer_ = 0;
};
