#pragma once
/// The scrolling table: the records of one data file in the order of one key,
/// 18 at a time, under a highlight bar, with the file's update form behind
/// Ins, Enter and Del, and, when asked with ACTION = 4, a look-up that hands
/// the highlighted record back in the file's record buffer.
///
/// A concrete table is a `TableSpec`: its file, key and form, its window with
/// the drawing items, its columns and, for a table with a locator, the width
/// of the locator and the routine that puts the typed text into the key.
/// `run_table` carries all of the behaviour, once for every table.
///
/// A read-only table (a history) has no form: Ins, Enter and Del do nothing
/// and an empty file shows an empty list. It may show a second file's
/// records after the first's, in columns of their own. A table may also have
/// keys of its own beyond the pattern's (F5: the highlighted record's
/// history), each run with the bar's record in the buffer, after which the
/// table goes on with its bar where it was.
///
/// Rules the run keeps:
///  - Between key actions the file's current record is the record in the
///    last row in use (the last row of the page, or the last record when the
///    file holds fewer than a page). The row read and the skip that follows a
///    cancelled form count from it instead of searching the key again. The
///    page's counting is `TablePage` (scrolling_table/table_page.h).
///  - Moving the bar within the page is the list field's own business and
///    reads no record; a one-line scroll moves the list area and reads and
///    draws one row; a page fill reads one page.
///  - While typed characters wait in the keyboard buffer the locate is put
///    off, so a run of typing causes one locate.

#include <functional>
#include <string_view>
#include <vector>

#include "data/keyed_file.h"
#include "screen/field_ref.h"
#include "screen/format.h"
#include "screen/window.h"
#include "scrolling_table/table_page.h"

struct Context;

/// One column of the list rows: a record field shown at a window column in a
/// display format, in the colour already there.
struct TableColumn {
  int col;
  FieldRef var;
  Format format;
};

/// A key of a table's own: `action` runs with the bar's record in the
/// file's buffer; not in a look-up unless `in_lookup`.
/// A key of the table's own (F5 for a history): what it runs, whether a
/// look-up takes it too, and its line in the help.
struct TableKey {
  int code;
  std::function<void(Context&)> action;
  bool in_lookup = false;
  HelpLine help = {};
};

struct TableSpec {
  KeyedFile* file = nullptr;
  KeyId key = 0;
  /// The update form, called with ACTION 1, 2 or 3; none for a read-only
  /// table.
  std::function<void(Context&)> form;
  /// Ins, Enter and Del do nothing; an empty file is shown empty.
  bool read_only = false;
  /// A read-only table's second file, whose records follow the first
  /// file's, in the order of `then_key`, shown in `then_columns`.
  KeyedFile* then_file = nullptr;
  KeyId then_key = 0;
  /// Size, colour and drawing items (painted areas and texts). The fields
  /// are added by the run: the first sentinel, the locator sentinel when
  /// there is a locator, and the list field.
  WindowSpec window;
  /// Where the invisible sentinels lie.
  int sentinel_row = 2, sentinel_col = 1;
  /// Window row and column of the list's first row, and its width (also the
  /// width of the bar and of the area that scrolls).
  int list_row = 1, list_col = 1, list_width = 1;
  std::vector<TableColumn> columns;
  std::vector<TableColumn> then_columns;
  std::vector<TableKey> keys;
  /// Characters of the locator; 0 for a table without one. The locator box
  /// lies on the title line.
  int locator_width = 0;
  int locator_row = 2, locator_col = 4;
  /// Puts the typed locator text (trailing blanks removed) into the first
  /// field of the key.
  std::function<void(Context&, std::string_view)> locator_target;
  /// What F1 shows: the table's name and its own lines (what the locator
  /// finds, what a look-up picks for), over the keys every table has.
  Help help;
};

/// Run the table until the user leaves it. ACTION on return: as it was at
/// the call; 0 after a look-up pick (the record in the buffer); as the form
/// left it when the file stayed empty after the automatic add.
void run_table(Context& ctx, const TableSpec& spec);
