#pragma once
/// Turns the screen buffer into the bytes that make a terminal show it.
///
/// `AnsiWriter` keeps a shadow of what the terminal shows and writes only
/// the cells that differ from it: it moves the cursor only when the next
/// changed cell is not where the cursor already is, and sends a colour only
/// when it changes. Every cell is written as a character in its own colours;
/// it never erases a region and counts on the terminal to fill it with the
/// right background, which some terminals and multiplexers get wrong.
///
/// Characters are code page 437 drawn as their Unicode characters in UTF-8.
/// Colours follow `ColourMode`. A rectangle scrolled by the screen may be
/// scrolled on the terminal too (a margin and a line feed), when that takes
/// fewer bytes than redrawing it.
///
/// The terminal must run with autowrap off, so that writing the last cell of
/// the screen never scrolls it.

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "base/display.h"
#include "base/screen_buffer.h"

/// How colours are sent.
enum class ColourMode {
  /// The VGA palette as 24-bit colours (SGR 38;2 and 48;2).
  truecolor,
  /// The nearest entries of the 256-colour palette (SGR 38;5 and 48;5),
  /// taken from its colour cube and grey ramp, which terminals do not
  /// re-colour as they do the 16 ANSI colours.
  ansi256,
  /// The 16 ANSI colours: foregrounds 30-37 and bright 90-97, backgrounds
  /// 40-47.
  ansi16,
  /// Eight colours: a bright foreground is bold and 30-37 (the Linux console
  /// and terminals of the vt family).
  ansi8,
  /// No colour at all (NO_COLOR): the terminal's own foreground and
  /// background, with reverse video where a cell's background is lighter
  /// than its foreground and bold where its foreground is bright, so that a
  /// colour and its reverse (a highlighted menu item, the table's bar, an
  /// entry field being edited) stay apart. Blinking is kept.
  none,
};

/// True when TERM names a console of the vt100 line: the Linux console
/// ("linux..."), "vt..." terminals, "ansi" and "cons25". They take eight
/// colours and no sequence later than those of the VT220.
bool vt_console(std::string_view term);

/// The colour mode for a terminal from its TERM, COLORTERM and NO_COLOR
/// values: none when NO_COLOR is set and not empty; otherwise truecolor when
/// COLORTERM is "truecolor" or "24bit"; otherwise eight colours on a
/// `vt_console`; otherwise 256 colours when TERM ends in "256color";
/// otherwise the 16 ANSI colours.
ColourMode colour_mode(std::string_view term, std::string_view colorterm, std::string_view no_color = {});

/// What a cell of this attribute looks like without colour.
struct MonoLook {
  bool reverse = false;
  bool bold = false;
  bool blink = false;
  friend bool operator==(const MonoLook&, const MonoLook&) = default;
};
MonoLook mono_look(Attr attr);

/// The entry of the 256-colour palette sent for a PC colour (0 to 15).
int palette256(int pc_colour);

class AnsiWriter {
 public:
  explicit AnsiWriter(ColourMode mode) : mode_(mode) {}

  /// Forget what the terminal shows (after start or a resize): the next
  /// `render` clears the terminal and writes every cell.
  void invalidate();

  /// The terminal shows `rows` rows of the buffer, from its first (25, or 24
  /// on a terminal of 24 rows; a caller that shows other rows of the screen
  /// hands in a buffer whose first rows are those). A change forgets what
  /// the terminal shows.
  void set_rows(int rows);

  /// The screen just moved the rows of `area` by `n` (n > 0: up). A hint:
  /// `render` may scroll the terminal instead of rewriting those rows.
  void scrolled(const Area& area, int n);

  /// The bytes that bring the terminal from what it shows to `buffer` and
  /// `cursor`; the shadow then holds the new picture.
  std::string render(const ScreenBuffer& buffer, const CursorState& cursor);

  /// The byte that rings the terminal's bell.
  static constexpr std::string_view kBell = "\a";

 private:
  static constexpr int kCells = kScreenRows * kScreenCols;
  static constexpr std::size_t kMaxHints = 8;

  // What the terminal shows, as far as it is known.
  struct Shadow {
    std::array<Cell, kCells> cells{};
    std::bitset<kCells> known;
    int row = 0, col = 0;  // where the terminal's cursor is; 0: not known
    bool attr_known = false;
    Attr attr = 0;
    bool cursor_known = false;
    bool cursor_shown = false;
  };

  struct Hint {
    Area area;
    int n;
  };

  void diff(const ScreenBuffer& buffer, Shadow& s, std::string& out) const;
  void move_to(Shadow& s, int row, int col, std::string& out) const;
  void set_attr(Shadow& s, Attr attr, std::string& out) const;
  void colour_params(Attr attr, const Shadow& s, std::string& out) const;
  bool scroll(Shadow& s, const Hint& hint, std::string& out) const;

  ColourMode mode_;
  int rows_ = kScreenRows;
  Shadow shadow_;
  bool clear_ = true;
  std::vector<Hint> hints_;
  bool hints_overflowed_ = false;
};
