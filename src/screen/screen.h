#pragma once
/// The text screen: 25 rows by 80 columns of code page 437 cells, the truth
/// every window draws into, and the keyboard behind it.
///
/// `Screen` keeps what is shared by all windows: the cells, the hardware
/// cursor, the last key code, the current area (which the placement of the
/// next window reads), the alerted keys and the forced colour. It reaches the
/// outside world only through `Keyboard` and `Display`, so tests run every
/// procedure on a headless display with a scripted keyboard.
///
/// Rows and columns are counted from 1.
///
/// Row 25 of the blanked screen belongs to the status line once the program
/// has turned it on (`show_status_line`): beneath every window, in the
/// screen's base colours, "F1 Help" at its right end and, at its left, what
/// the last finished action did, until the next key. Windows and boxes are
/// `Overlay`s over it: a cell that an overlay covers shows the overlay, and
/// when the last overlay over a cell closes the cell shows the status line
/// as it stands then.

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/attr.h"
#include "base/display.h"
#include "base/keyboard.h"
#include "base/screen_buffer.h"
#include "screen/help.h"

class Screen {
 public:
  Screen(Keyboard& keyboard, Display& display);

  // Cells.
  const ScreenBuffer& buffer() const { return buffer_; }
  Cell& at(int row, int col) { return buffer_.at(row, col); }
  const Cell& at(int row, int col) const { return buffer_.at(row, col); }
  /// The characters of `width` cells from (row, col), as code page 437 bytes.
  std::string text(int row, int col, int width) const;
  /// Write code page 437 text; `attr` < 0 keeps the colour already on each
  /// cell; the character 0 leaves its cell unchanged. The forced colour, when
  /// set, replaces every colour. Clipped at the screen's edges.
  void write(int row, int col, std::string_view cp437, int attr = -1);
  /// Give every cell of the rectangle this attribute (characters unchanged).
  void paint(const Area& area, Attr attr);
  /// Blank the rectangle (characters to blanks, colours kept, or the forced
  /// colour when set); it becomes the current area.
  void blank(const Area& area);
  /// Move the rectangle's rows up (n > 0) or down (n < 0); the rows that come
  /// free are blank, keeping their colours.
  void scroll(const Area& area, int n);

  // Colours.
  void set_forced_colour(Attr attr);
  void drop_forced_colour();
  bool forced() const { return forced_; }
  Attr forced_colour() const { return forced_attr_; }

  // Cursor.
  void hide_cursor();
  void show_cursor(int row, int col);
  /// Back to a state taken from cursor() before: shown there, or hidden.
  void set_cursor(const CursorState& cursor);
  const CursorState& cursor() const { return cursor_; }

  // Keys.
  /// Show the screen, then wait for a key and take it. Neither Ctrl+Break
  /// nor F1 comes back from here: Ctrl+Break brings up the stop box
  /// "Ctrl-Break", F1 the help of the newest window that has one, and the
  /// wait goes on. Any other key clears the status line's message. What the
  /// mouse did, and a change of the display's rows, are passed over. Sets
  /// nothing; callers record the last key.
  int read_key();
  /// As read_key, but what the mouse did (a wheel notch, a click) and a
  /// change of the display's rows come back too (key::event), for the
  /// screens that take them: menus, tables, the help window and a report
  /// on the screen. They leave the status line's message as it is.
  int read_input();
  /// The next waiting key without taking it; 0 if none, or if it is
  /// Ctrl+Break or F1, which the next read takes for itself. What the mouse
  /// did before it is dropped.
  int peek_key();
  /// `times` more of the key `code`, taken before anything the keyboard
  /// sends: a wheel notch in a table is the first of three arrow keys.
  void repeat_key(int code, int times);
  int last_key() const { return last_key_; }
  void set_last_key(int code) { last_key_ = code; }
  void clear_alerts() { alerted_.clear(); }
  void alert(int code) { alerted_.insert(code); }
  bool alerted(int code) const { return alerted_.count(code) != 0; }

  const Area& current_area() const { return current_area_; }
  void set_current_area(const Area& area) { current_area_ = area; }

  /// The rows the display shows: kScreenRows, or one fewer on a terminal
  /// of 24 rows (base/display.h says which of the screen's rows it shows).
  int rows() const { return display_.rows(); }
  /// The rectangle of the window in front: the newest overlay's; the status
  /// line's row when none is open.
  Area front() const;

  /// The refusal tone.
  void beep();
  /// Send the screen to the display now.
  void flush();

  /// The stop box: "Program Stop", the message in apostrophes (or "NO REASON
  /// GIVEN"), "Press Esc to quit program, Enter to continue". Esc or Ctrl+Esc
  /// end the program (throws ProgramEnd with status 0); Enter or Ctrl+Enter
  /// return; other keys beep.
  void stop(std::string_view message);
  /// The "File In Use" box, for a data file that another program holds: the
  /// message in apostrophes (as in the stop box) and "Press Enter to try
  /// again, Esc to give up". Enter or Ctrl+Enter return true (try again),
  /// Esc or Ctrl+Esc false (give up); other keys beep.
  bool file_in_use(std::string_view message);
  /// A line the "Program Halt" box adds under its error while it is set
  /// (empty: none): what else the halt cuts short, as a report being
  /// printed.
  void set_halt_note(std::string note) { halt_note_ = std::move(note); }
  /// A reason longer than the `shown` characters of a box's line, whole on
  /// the status line, for the box about to show it cut.
  void say_whole(std::string_view message, std::size_t shown);
  /// The "Program Halt" box for a disk failure: shows the error code and text
  /// and waits for a key, then ends the program (throws ProgramEnd with a
  /// non-zero status).
  [[noreturn]] void halt(int code, std::string_view text);

  // Help.
  /// Make `help` what F1 shows from now on, until `pop_help`: a window
  /// gives its own help here for as long as it is open. An empty help
  /// leaves F1 to the window below it.
  void push_help(const Help* help) { helps_.push_back(help); }
  void pop_help() { helps_.pop_back(); }
  /// The help F1 shows now.
  const Help& help() const;
  /// Puts up the help window over everything, centred, until Esc or F1; Up,
  /// Down, PgUp, PgDn, Home and End move through a help longer than the
  /// window. Afterwards every cell and the cursor are as they were, and the
  /// last key is untouched. True when Ctrl+Break closed it instead, for the
  /// caller to answer as its own wait would have.
  bool show_help(const Help& help);

  // The status line.
  static constexpr int kStatusRow = kScreenRows;
  /// Characters of a message at most: the line's left part, up to a blank
  /// before "F1 Help".
  static constexpr int kStatusWidth = kScreenCols - 8;
  /// Turn the status line on: it is drawn now, and kept from here on.
  void show_status_line();
  /// What an action just did (code page 437, cut to kStatusWidth), shown
  /// until the next key; empty clears it.
  void set_status(std::string_view message);
  const std::string& status() const { return status_; }

  Display& display() { return display_; }

 private:
  friend class Overlay;
  /// The next key for a box the screen puts up: F1 shows `help`, Ctrl+Break
  /// comes back as itself, any other key clears the status message.
  int box_key(const Help& help);
  /// The next key the screen has, the repeated ones first; what the mouse
  /// did and a change of rows are passed over unless `events`.
  int next_input(bool events);
  /// The status line into the cells of row 25 that no overlay covers.
  void draw_status(int from_col, int to_col);

  Keyboard& keyboard_;
  Display& display_;
  ScreenBuffer buffer_;
  CursorState cursor_;
  int last_key_ = 0;
  std::set<int> alerted_;
  Area current_area_{1, 1, kScreenRows, kScreenCols};
  bool forced_ = false;
  Attr forced_attr_ = 0x07;
  std::vector<const Help*> helps_;
  std::string halt_note_;
  bool status_on_ = false;
  std::string status_;
  /// How many overlays cover each cell of the status line's row.
  std::array<int, kScreenCols> covered_{};
  /// The rectangles of the overlays open, the newest last.
  std::vector<Area> fronts_;
  std::deque<int> repeated_;
};

/// `n` and `noun`, plural unless n is 1 ("1 page", "3 pages"): the counts
/// the status line gives.
std::string counted(long n, std::string_view noun);

/// What a rectangle of the screen showed, kept to be put back: the cells a
/// window or a box covers while it is open, the cells under a highlight.
/// Cells beyond the screen's edges are not kept.
class SavedArea {
 public:
  /// Nothing kept.
  SavedArea() = default;
  SavedArea(const Screen& screen, const Area& area);
  /// Puts the cells back as they were kept and forgets them.
  void restore(Screen& screen);
  /// The rectangle kept (rows 0 when nothing is).
  const Area& area() const { return area_; }

 private:
  Area area_{0, 0, 0, 0};
  std::vector<Cell> cells_;
};

/// What a window or a box puts over the screen while it is open: the cells
/// it covers are kept and put back when it closes, and it hides the status
/// line where it covers it. Overlays nest strictly: the newest closes first.
class Overlay {
 public:
  Overlay(Screen& screen, const Area& area);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

 private:
  Screen& screen_;
  SavedArea saved_;
};
