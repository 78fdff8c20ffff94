#pragma once
/// Windows and their fields.
///
/// A `WindowSpec` is a window written as data: its size and colour and the
/// elements drawn in this order: painted areas, texts, display-only fields,
/// fields. Field numbers are 1, 2, 3 ... in the order of `fields`; they drive
/// the procedure that runs the window. Positions are window row and column,
/// counted from 1.
///
/// A `Window` is an open window: opening places it by the placement rule
/// (below the current area when it fits), saves the cells it covers, fills it
/// with blanks in the window colour and draws it; destroying it puts the
/// saved cells back. Windows nest strictly: the newest closes first. While
/// it is open its help is what F1 shows.
///
/// Placement, with the current area at row A, column X, width W and a window
/// of R rows and K columns:
///   row    = A + 1 if 25 - A >= R; else centred (25 - R) / 2 + 1 if A - 1 < R;
///            else A - R
///   column = X + W if 81 - X - W >= K; else centred (80 - K) / 2 + 1 if X < K;
///            else X - K + 1

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/attr.h"
#include "screen/field_ref.h"
#include "screen/format.h"
#include "screen/help.h"
#include "screen/screen.h"

/// A rectangle whose cells all take one attribute.
struct PaintedArea {
  int row, col, rows, cols;
  Attr attr;
};

/// A string at a place. Written in UTF-8 in the source and drawn as code page
/// 437; U+0000 leaves the cell under it unchanged. No `attr`: the colour
/// already on the screen at each cell.
struct TextItem {
  int row, col;
  std::string text;
  std::optional<Attr> attr = std::nullopt;
};

/// A value shown in a format, never edited; it has no field number.
struct DisplayField {
  int row, col;
  FieldRef var;
  Format format;
  std::optional<Attr> attr = std::nullopt;
};

enum class FieldKind {
  entry,         ///< the user edits its text
  pass_through,  ///< completed at once whenever an accept reaches it; reads no key
  pause,         ///< invisible; waits for one key
  menu,          ///< a list of items, one chosen
  list,          ///< the highlight bar of a scrolling table
};

struct MenuItem {
  int row, col;
  std::string text;  ///< UTF-8, as TextItem
};

struct FieldSpec {
  FieldKind kind = FieldKind::pass_through;
  int row = 0, col = 0;
  FieldRef var = {};                       ///< entry fields
  Format format = Format::None();          ///< entry fields
  std::optional<Attr> attr = std::nullopt;       ///< normal colour; none: the colour already there
  std::optional<Attr> edit_attr = std::nullopt;  ///< while edited; none: the reverse of the normal colour
  bool upper = false;         ///< capitals as typed
  bool left_justify = false;  ///< leading blanks removed on completion
  bool insert = false;        ///< starts in insert mode
  std::vector<MenuItem> items = {};  ///< menu fields
  /// Menu fields: keys besides Enter that choose the highlighted item; the
  /// key that chose it is the last key.
  std::vector<int> choose_keys = {};
  int rows = 0, width = 0;           ///< list fields: rows of the list and width of the bar
};

/// An entry field the cursor stops in: an entry with a display format. An
/// entry without one is a pass-through.
inline bool edits(const FieldSpec& field) {
  return field.kind == FieldKind::entry && field.format.kind != FormatKind::none && field.format.width > 0;
}

class Window;

struct WindowSpec {
  int rows, cols;
  Attr attr;
  std::vector<PaintedArea> painted = {};
  std::vector<TextItem> texts = {};
  std::vector<DisplayField> displays = {};
  std::vector<FieldSpec> fields = {};
  /// Shows a message on the window's message line, for a number or date
  /// field that refuses its text ("NOT A NUMBER"); none for a window without
  /// one, where the beep alone says so.
  std::function<void(Window&, std::string_view)> message_line = nullptr;
  /// What F1 shows while this window is the newest (screen/help.h); none:
  /// the help of the window under it.
  Help help = {};
};

/// UTF-8 text to code page 437 bytes (a character with no code becomes "?").
std::string to_cp437(std::string_view utf8);
/// `s` repeated n times.
std::string repeat(std::string_view s, int n);

class Window {
 public:
  /// Opens the window: placement, save, fill, draw. Field 1 becomes the next
  /// field to edit and the last key code becomes 0.
  Window(Screen& screen, WindowSpec spec);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Screen& screen() { return screen_; }
  const WindowSpec& spec() const { return spec_; }
  /// Screen position of window row 1, column 1.
  int top() const { return top_; }
  int left() const { return left_; }

  // Fields.
  /// Every field and display-only field shows its variable's value.
  void display_all();
  /// Field n (or display-only field, by its index in `displays`, through
  /// display_value) shows its variable's value.
  void display(int field);
  void display_value(int display_index);
  /// Every entry field's text on the screen is stored in its variable (a
  /// text that still reads as the variable's own display leaves the variable
  /// untouched, so no stored value is rounded by a pass over the screen; so
  /// does a text that is no number or no date, which is never stored).
  void take_all();
  /// Make field n the next to edit.
  void select(int field);

  /// One accept: edit from the next field until a field is completed or an
  /// alerted key is pressed. Returns the number of the field just completed;
  /// the key that ended it is the screen's last key.
  int accept();
  /// The first steps of every screen loop: clear the alerted keys, alert
  /// Ctrl+Esc and Ctrl+Enter (and the keys in `also`), and accept.
  int accept_with_exits(const std::vector<int>& also = {});
  /// The field the last accept completed (0 before any).
  int field() const { return completed_; }
  /// The item chosen when the menu field was last completed (0 for none).
  int choice() const { return choice_; }
  /// The next time the menu field is entered its highlight starts on
  /// `item` instead of item 1 (once).
  void resume_at(int item) { resume_ = item; }
  /// The row of the list field's bar (1 to its rows).
  int bar_row() const { return bar_row_; }
  void set_bar_row(int row) { bar_row_ = row; }

  // Drawing, in window coordinates.
  void write(int row, int col, std::string_view cp437, int attr = -1);
  void paint(int row, int col, int rows, int cols, Attr attr);
  void blank(int row, int col, int rows, int cols);
  void scroll(int row, int col, int rows, int cols, int n);
  void show_cursor(int row, int col);
  std::string text(int row, int col, int width) const;
  const Cell& cell(int row, int col) const;

 private:
  Screen& screen_;
  WindowSpec spec_;
  int top_ = 1, left_ = 1;
  std::optional<Overlay> covered_;
  CursorState saved_cursor_;

  int next_ = 1;       ///< field selected or due next (0: after the last completed)
  int completed_ = 0;  ///< field just completed
  int choice_ = 0;
  int resume_ = 0;  ///< the menu's highlight on entering it; 0: item 1
  int bar_row_ = 1;
  std::vector<int> visited_;  ///< fields entered, for going back

  /// The chosen menu item stays lit while its procedure runs: what the
  /// highlight covered, to be put back.
  SavedArea lit_;

  friend struct WindowAccess;  // the accept machinery in window_accept.cpp
};
