/*
 * Checks the writer by playing its bytes into a small model of a terminal and comparing the cells
 * that result with the buffer that was asked for. Most of the drawing tests start from a screen
 * that writer and model have both drawn once, change the buffer, render, feed the bytes and
 * compare, so an error in the writer's shadow shows up as a wrong cell. Other tests compare exact
 * bytes or sizes, because a correct picture alone would not reveal needless output. Buffer, writer
 * and model must stay in step: bytes that are rendered but not fed leave the model behind the
 * shadow.
 */
#include "platform/ansi_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace {

// A small terminal with autowrap off that understands exactly the sequences
// the writer may send, and fails the test on anything else. Colours are
// kept in the writer's terms so that a cell drawn in the terminal's default
// colours (which the writer must never rely on) never matches.
class Terminal {
 public:
  // Starts each cell as a question mark in default colours (-1), which matches no attribute, so
  // `shows` fails until the writer has really written that cell.
  explicit Terminal(ColourMode mode) : mode_(mode) {
    for (auto& c : cells_) c = {'?', -1};
  }

  // Handles one character or one whole escape sequence per turn. The ASSERT macros leave just this
  // function, so after a bad byte the rest of the input is dropped and the calling test goes on.
  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const char c = bytes[i];
      if (c == '\x1b') {
        // `escape` returns the index just past the sequence, so its parameters are not taken for
        // text.
        i = escape(bytes, i);
      } else if (c == '\r') {
        col_ = 1, ++i;
      } else if (c == '\n') {
        line_feed(), ++i;
      } else if (c == '\a') {
        ++bells, ++i;
      } else {
        // Buffers may hold character codes below 0x20. These must arrive as the UTF-8 of their
        // code page 437 pictures, whose bytes are all 0x80 or above, and not as raw control bytes.
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "control byte sent";
        cp437::Utf8Char u = cp437::decode_utf8(bytes.substr(i));
        ASSERT_GT(u.code_point, 0);
        // Cells keep the code page 437 code and not the Unicode one, so `shows` can compare them
        // directly with the buffer. A character outside that code page fails here.
        int b = cp437::from_code_point(static_cast<char32_t>(u.code_point));
        ASSERT_GE(b, 0);
        at(row_, col_) = {b, attr()};
        // With autowrap off the cursor stays in column 80 after writing there, so another
        // character would overwrite the last cell instead of starting a new row.
        if (col_ < kScreenCols) ++col_;
        i += u.length;
      }
    }
  }

  // True when every cell shows the buffer's character in its colours.
  ::testing::AssertionResult shows(const ScreenBuffer& want) const {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        const Cell& w = want.at(r, c);
        const Shown& s = cells_[(r - 1) * kScreenCols + (c - 1)];
        // Character 0 is expected as a blank, since the writer draws it as one.
        const int ch = w.ch == 0 ? ' ' : w.ch;
        if (s.ch != ch || s.attr != w.attr) {
          return ::testing::AssertionFailure() << "cell " << r << "," << c << " shows " << s.ch << "/" << s.attr
                                               << " instead of " << ch << "/" << int(w.attr);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Starts as shown, so a test that finds the cursor hidden after the first render knows that the
  // writer sent the sequence for it.
  bool cursor_shown = true;
  int row_ = 1, col_ = 1;
  int bells = 0;

 private:
  struct Shown {
    int ch;
    int attr;  // -1: a default colour
  };

  // Takes one-based rows and columns: (1,1) is index 0 and (25,80) is 24 * 80 + 79 = 1999.
  Shown& at(int r, int c) { return cells_[(r - 1) * kScreenCols + (c - 1)]; }

  // Rebuilds the PC attribute byte from the current colours: foreground in bits 0 to 3, background
  // in bits 4 to 6, blinking in bit 7. Yellow on blue is 14 | 1 << 4 = 0x1E. If either colour is
  // still the default the result is -1, so the writer has to set both before it writes a cell.
  int attr() const {
    if (fg_ < 0 || bg_ < 0) return -1;
    int fg = fg_;
    // With eight colours a bright foreground arrives as bold plus 30-37, so bold supplies the
    // missing bit: 33 gives 6, and with bold 14.
    if (mode_ == ColourMode::ansi8 && bold_) fg |= 8;
    return fg | (bg_ << 4) | (blink_ ? 0x80 : 0);
  }

  // Copies from the top down so that each row is read before it is overwritten. The freed row gets
  // default colours, which match no attribute, so the writer must redraw it even where it should
  // look blank.
  void scroll_up(int top, int bottom) {
    for (int r = top; r < bottom; ++r)
      for (int c = 1; c <= kScreenCols; ++c) at(r, c) = at(r + 1, c);
    for (int c = 1; c <= kScreenCols; ++c) at(bottom, c) = {' ', -1};
  }
  // The mirror of `scroll_up`: it copies from the bottom up, because going down would spread the
  // top row over the whole region.
  void scroll_down(int top, int bottom) {
    for (int r = bottom; r > top; --r)
      for (int c = 1; c <= kScreenCols; ++c) at(r, c) = at(r - 1, c);
    for (int c = 1; c <= kScreenCols; ++c) at(top, c) = {' ', -1};
  }
  // Scrolls only when the cursor stands on the bottom margin; elsewhere it moves down one row and
  // stops at the last row of the screen. The column is kept, so reaching the start of the next row
  // takes a carriage return as well.
  void line_feed() {
    if (row_ == bottom_) scroll_up(top_, bottom_);
    else if (row_ < kScreenRows) ++row_;
  }

  // ANSI numbers the colours with red as 1 and blue as 4, the PC the other way round, so 31
  // becomes 4 and 33 becomes 6. Black, green, magenta and white keep their numbers.
  static int pc_of_ansi(int n) {
    static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[n];
  }
  // The palette entries the writer must send in 256 colours, worked out by
  // hand: the colour cube's steps are 00 5F 87 AF D7 FF and the grey ramp's
  // 08 12 ... EE, so brown AA5500 is AF5F00 (130) and light grey AAAAAA is
  // the grey A8A8A8 (248).
  static constexpr int k256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  // Looks the entry up backwards. An entry outside the table fails the test but still yields a
  // colour, so the rest of the bytes can be read.
  static int pc_of_256(int entry) {
    for (int i = 0; i < 16; ++i)
      if (k256[i] == entry) return i;
    ADD_FAILURE() << "palette entry " << entry << " is no PC colour";
    return 0;
  }
  // Accepts exact palette values only: 255;255;85 packs to 0xFFFF55, which is colour 14.
  static int pc_of_rgb(int r, int g, int b) {
    static constexpr unsigned kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                          0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const unsigned v = (unsigned(r) << 16) | (unsigned(g) << 8) | unsigned(b);
    for (int i = 0; i < 16; ++i)
      if (kVga[i] == v) return i;
    ADD_FAILURE() << "colour not in the palette";
    return 0;
  }

  // Applies the parameters from left to right, as one sequence may carry several changes: 1;33;44
  // sets bold, foreground and background. Forms that belong to another colour mode fall through to
  // the failure at the end, so a writer that mixes modes is caught.
  void sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int n = p[k];
      if (n == 0) fg_ = bg_ = -1, bold_ = blink_ = false;
      else if (n == 1) bold_ = true;
      else if (n == 22) bold_ = false;
      else if (n == 5) blink_ = true;
      else if (n == 25) blink_ = false;
      else if (n >= 30 && n <= 37) fg_ = pc_of_ansi(n - 30);
      else if (n >= 90 && n <= 97 && mode_ == ColourMode::ansi16) fg_ = 8 + pc_of_ansi(n - 90);
      else if (n >= 40 && n <= 47) bg_ = pc_of_ansi(n - 40);
      else if ((n == 38 || n == 48) && mode_ == ColourMode::truecolor && k + 4 < p.size() && p[k + 1] == 2) {
        // The three colour values follow the 38;2 or 48;2. A background must be one of the colours
        // 0 to 7, as an attribute has only three bits for it; a brighter one fails the test and
        // counts as black.
        const int pc = pc_of_rgb(p[k + 2], p[k + 3], p[k + 4]);
        if (n == 38) fg_ = pc;
        else bg_ = pc < 8 ? pc : (ADD_FAILURE() << "bright background", 0);
        // Skips the 2 and the three colour values; the loop's own step then moves on to the next
        // parameter. Without this the values would be read as SGR codes.
        k += 4;
      } else if ((n == 38 || n == 48) && mode_ == ColourMode::ansi256 && k + 2 < p.size() && p[k + 1] == 5) {
        const int pc = pc_of_256(p[k + 2]);
        if (n == 38) fg_ = pc;
        else bg_ = pc < 8 ? pc : (ADD_FAILURE() << "bright background", 0);
        k += 2;
      } else {
        ADD_FAILURE() << "unexpected SGR " << n;
      }
    }
  }

  // Reads the sequence that starts at `i` and returns the index after its final byte. It knows
  // index (ESC D), reverse index (ESC M) and the CSI forms the writer may use; other final bytes
  // fail the test.
  std::size_t escape(std::string_view b, std::size_t i) {
    if (i + 1 < b.size() && b[i + 1] == 'D') {
      line_feed();
      return i + 2;
    }
    if (i + 1 < b.size() && b[i + 1] == 'M') {
      // Reverse index scrolls down only on the top margin and otherwise moves up a row, the
      // counterpart of `line_feed`.
      if (row_ == top_) scroll_down(top_, bottom_);
      else if (row_ > 1) --row_;
      return i + 2;
    }
    EXPECT_TRUE(i + 1 < b.size() && b[i + 1] == '[') << "unexpected escape";
    std::size_t j = i + 2;
    bool priv = j < b.size() && b[j] == '?';
    if (priv) ++j;
    std::vector<int> p;
    std::string num;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) {
      // Each semicolon closes a number, and the last one is added after the loop. An empty number
      // counts as 0, which `arg` later turns into the default.
      if (b[j] == ';') p.push_back(num.empty() ? 0 : std::stoi(num)), num.clear();
      else num += b[j];
      ++j;
    }
    const bool had = !num.empty() || !p.empty();
    if (had) p.push_back(num.empty() ? 0 : std::stoi(num));
    if (j >= b.size()) {
      ADD_FAILURE() << "sequence cut off";
      // Returning the full length ends the loop in `feed`, so a sequence without a final byte
      // cannot be read past the end.
      return b.size();
    }
    const char f = b[j];
    // A missing parameter and a 0 both mean the default, as on real terminals: a bare H goes to
    // 1,1 and 3H goes to row 3, column 1.
    auto arg = [&](std::size_t k, int def) { return k < p.size() && p[k] != 0 ? p[k] : def; };
    if (priv) {
      // The only private mode allowed is 25, the cursor's visibility.
      EXPECT_EQ(p, std::vector<int>{25});
      cursor_shown = f == 'h';
    } else if (f == 'H') {
      row_ = arg(0, 1), col_ = arg(1, 1);
    } else if (f == 'C') {
      col_ = std::min(kScreenCols, col_ + arg(0, 1));
    } else if (f == 'm') {
      // An SGR without parameters is a full reset, the same as 0.
      sgr(had ? p : std::vector<int>{0});
    } else if (f == 'r') {
      top_ = arg(0, 1), bottom_ = arg(1, kScreenRows);
      // Setting the margins also moves the cursor to the top left corner. A writer that kept its
      // old idea of the position would draw its next cell in the wrong place.
      row_ = col_ = 1;
    } else if (f == 'J') {
      // Only the clear of the whole screen is accepted. It leaves default colours behind, so every
      // cell still has to be written afterwards.
      EXPECT_EQ(arg(0, 0), 2);
      for (auto& c : cells_) c = {' ', -1};
    } else {
      ADD_FAILURE() << "unexpected sequence final " << f;
    }
    return j + 1;
  }

  ColourMode mode_;
  std::array<Shown, kScreenRows * kScreenCols> cells_;
  int top_ = 1, bottom_ = kScreenRows;
  int fg_ = -1, bg_ = -1;
  bool bold_ = false, blink_ = false;
};

ScreenBuffer blank_buffer(Attr attr = 0x07) {
  ScreenBuffer b;
  for (auto& c : b.cells) c = {' ', attr};
  return b;
}

// A writer that has already drawn `b` once, so that the next render is a
// diff.
struct Drawn {
  // Writer and terminal share one mode, because the model reads colours by the rules of that mode.
  // The first picture is fed at once, which leaves the shadow and the model showing the same
  // cells.
  explicit Drawn(ColourMode mode, const ScreenBuffer& b = blank_buffer()) : writer(mode), term(mode), buffer(b) {
    term.feed(writer.render(buffer, cursor));
  }
  // Feeds the bytes to the terminal as well as returning them. Tests should render through this
  // and not through `writer`, or the terminal misses a change that the shadow already counts as
  // shown.
  std::string render() {
    std::string out = writer.render(buffer, cursor);
    term.feed(out);
    return out;
  }
  AnsiWriter writer;
  Terminal term;
  ScreenBuffer buffer;
  CursorState cursor;
};

TEST(AnsiWriter, FirstRenderWritesEveryCellAndNoErasingOfCells) {
  for (ColourMode mode : {ColourMode::truecolor, ColourMode::ansi256, ColourMode::ansi16, ColourMode::ansi8}) {
    ScreenBuffer b = blank_buffer(0x1E);
    b.at(1, 1) = {0xC9, 0x1F};
    b.at(25, 80) = {0xBC, 0x1F};
    b.at(12, 40) = {0, 0x70};  // character 0 is drawn as a blank
    AnsiWriter w(mode);
    Terminal t(mode);
    const std::string out = w.render(b, CursorState{});
    t.feed(out);
    EXPECT_TRUE(t.shows(b));
    EXPECT_FALSE(t.cursor_shown);
    // The one clear comes first and only wipes what lies outside the cells.
    EXPECT_EQ(out.rfind("\x1b[2J"), 4u);
    // These are erase in line, erase characters and the partial forms of erase in display; a blank
    // must be sent as a real space in its own colours.
    for (const char* erase : {"K", "X", "1J", "0J"}) EXPECT_EQ(out.find(std::string("\x1b[") + erase), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000 - 2);  // all but the two corners
    EXPECT_EQ(w.render(b, CursorState{}), "");                          // nothing changed, nothing sent
  }
}

TEST(AnsiWriter, ExactBytesOfSmallChanges) {
  struct Case {
    const char* what;
    ColourMode mode;
    int row, col;
    Cell cell;
    const char* bytes;
  };
  // Each case starts from a screen of blanks in 0x07, so only what differs from that is expected.
  // For 0x1E in 16 colours, foreground 14 is bright ANSI colour 3 (93) and background 1 is ANSI
  // colour 4 (44). For 0x87 only the blinking is new, so a lone 5 is sent.
  const Case cases[] = {
      {"same colour", ColourMode::ansi16, 5, 10, {'X', 0x07}, "\x1b[5;10HX"},
      {"line character", ColourMode::ansi16, 1, 1, {0xC4, 0x07}, "\x1b[H\xE2\x94\x80"},
      {"16 colours", ColourMode::ansi16, 5, 10, {'X', 0x1E}, "\x1b[5;10H\x1b[93;44mX"},
      {"16 colours, dark", ColourMode::ansi16, 5, 10, {'X', 0x46}, "\x1b[5;10H\x1b[33;41mX"},
      {"8 colours", ColourMode::ansi8, 5, 10, {'X', 0x1E}, "\x1b[5;10H\x1b[1;33;44mX"},
      {"truecolor", ColourMode::truecolor, 5, 10, {'X', 0x1E}, "\x1b[5;10H\x1b[38;2;255;255;85;48;2;0;0;170mX"},
      {"256 colours", ColourMode::ansi256, 5, 10, {'X', 0x6E}, "\x1b[5;10H\x1b[38;5;227;48;5;130mX"},
      {"256 colours, greys", ColourMode::ansi256, 5, 10, {'X', 0x78}, "\x1b[5;10H\x1b[38;5;240;48;5;248mX"},
      {"blinking", ColourMode::ansi16, 5, 10, {'X', 0x87}, "\x1b[5;10H\x1b[5mX"},
      {"last cell", ColourMode::ansi16, 25, 80, {'Z', 0x07}, "\x1b[25;80HZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pair for each case, so that no colour or cursor position carries over from the case
    // before.
    Drawn d(c.mode);
    d.buffer.at(c.row, c.col) = c.cell;
    EXPECT_EQ(d.render(), c.bytes);
    EXPECT_TRUE(d.term.shows(d.buffer));
  }
}

TEST(AnsiWriter, Palette256TakesTheNearestFixedEntries) {
  // Against the palette itself: no entry of the cube or the grey ramp lies
  // nearer to a VGA colour than the one chosen.
  constexpr unsigned kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // Works out an entry's colour from its number: 232 and up are greys in steps of 10, and 16 to
  // 231 are a cube of 6 by 6 by 6. Entry 130 is 114 into the cube, giving levels 3, 1 and 0, or
  // 175, 95, 0.
  auto rgb = [](int e) {
    if (e >= 232) return std::array<int, 3>{8 + 10 * (e - 232), 8 + 10 * (e - 232), 8 + 10 * (e - 232)};
    static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    return std::array<int, 3>{kLevel[(e - 16) / 36], kLevel[(e - 16) / 6 % 6], kLevel[(e - 16) % 6]};
  };
  // The squared distance is enough to compare by, and it stays in whole numbers.
  auto dist = [&](int e, unsigned v) {
    const auto c = rgb(e);
    const int d[3] = {c[0] - int(v >> 16), c[1] - int((v >> 8) & 0xFF), c[2] - int(v & 0xFF)};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  };
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(palette256(pc), expected[pc]) << "PC colour " << pc;
    // Entries below 16 are left out because terminals re-colour them. An equally near entry would
    // pass here; the table of expected values settles which one is meant.
    for (int e = 16; e < 256; ++e) EXPECT_GE(dist(e, kVga[pc]), dist(palette256(pc), kVga[pc])) << pc << " " << e;
  }
}

TEST(AnsiWriter, ColoursChangeBackOnlyAsFarAsNeeded) {
  Drawn d(ColourMode::ansi8);
  d.buffer.at(3, 1) = {'a', 0x9F};  // bright white on blue, blinking
  d.buffer.at(3, 2) = {'b', 0x17};
  // The column is left out of the move because it is 1. The second cell keeps its blue background,
  // so only bold (22) and blinking (25) are switched off; a reset would force both colours to be
  // sent again.
  EXPECT_EQ(d.render(), "\x1b[3H\x1b[1;44;5ma\x1b[22;25mb");  // the grey of 37 stays
  EXPECT_TRUE(d.term.shows(d.buffer));
}

TEST(AnsiWriter, ChangedCellsOnOneRowShareAMove) {
  Drawn d(ColourMode::ansi16);
  d.buffer.at(7, 10) = {'A', 0x07};
  d.buffer.at(7, 12) = {'B', 0x07};  // one unchanged blank between: rewritten
  d.buffer.at(7, 40) = {'C', 0x07};  // far: moved forward
  d.buffer.at(8, 1) = {'D', 0x07};   // start of the next row
  // Rewriting the one blank costs a byte, less than any move. After B the cursor is in column 13,
  // so 27 columns forward reach 40. The next row's first column is cheapest by carriage return and
  // line feed.
  EXPECT_EQ(d.render(), "\x1b[7;10HA B\x1b[27CC\r\nD");
  EXPECT_TRUE(d.term.shows(d.buffer));
}

TEST(AnsiWriter, CursorShownLastAndHiddenFirst) {
  Drawn d(ColourMode::ansi16);
  d.cursor = {true, 3, 4};
  d.buffer.at(10, 10) = {'x', 0x07};
  // The cursor is moved to its place before it is shown, so it does not appear for a moment behind
  // the last cell written.
  EXPECT_EQ(d.render(), "\x1b[10;10Hx\x1b[3;4H\x1b[?25h");
  EXPECT_TRUE(d.term.cursor_shown);
  EXPECT_EQ(d.render(), "");
  d.cursor.row = 5;
  EXPECT_EQ(d.render(), "\x1b[5;4H");
  d.cursor.visible = false;
  d.buffer.at(10, 10) = {'y', 0x07};
  // Hiding comes before any drawing, so the cursor is not seen running over the screen. No move
  // follows, since the place of a hidden cursor does not matter.
  EXPECT_EQ(d.render(), "\x1b[?25l\x1b[10;10Hy");
  EXPECT_FALSE(d.term.cursor_shown);
}

TEST(AnsiWriter, InvalidateRedrawsEverything) {
  Drawn d(ColourMode::ansi16);
  d.writer.invalidate();
  const std::string out = d.render();
  // The buffer is all blanks and unchanged, so 25 * 80 spaces mean that every cell was sent again.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000);
  EXPECT_TRUE(d.term.shows(d.buffer));
}

// A window over a patterned background: a double frame in columns 10 and 61
// around a list of 18 rows (rows 4 to 21, columns 11 to 60).
ScreenBuffer list_screen(int first_line) {
  // The shading and the frame are the same in every row. Moving whole rows on the terminal
  // therefore leaves the cells beside the list correct, which is what makes scrolling worth its
  // bytes here.
  ScreenBuffer b = blank_buffer(0x17);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) b.at(r, c) = {0xB0, 0x17};
    b.at(r, 10) = {0xBA, 0x1F};
    b.at(r, 61) = {0xBA, 0x1F};
  }
  for (int r = 4; r <= 21; ++r) {
    // Each line of the list reads differently from its neighbours.
    const int line = first_line + r - 4;
    std::string text = "Item " + std::to_string(line * 7919 % 10007) + " ";
    // The letter moves on by 31 % 26 = 5 from one line to the next, so a list shifted by a row
    // matches almost nowhere and cannot pass as unchanged. The text stops at 44 characters and the
    // last six columns stay blank.
    for (int k = 0; text.size() < 44; ++k) text += static_cast<char>('a' + (line * 31 + k * 17) % 26);
    for (int c = 11; c <= 60; ++c) {
      const std::size_t k = static_cast<std::size_t>(c - 11);
      b.at(r, c) = {static_cast<std::uint8_t>(k < text.size() ? text[k] : ' '), 0x1E};
    }
  }
  return b;
}

TEST(AnsiWriter, ScrollHintMovesTheRowsInsteadOfRedrawingThem) {
  for (ColourMode mode : {ColourMode::truecolor, ColourMode::ansi256, ColourMode::ansi16, ColourMode::ansi8}) {
    for (int n : {1, -1, 3}) {
      SCOPED_TRACE(n);
      Drawn d(mode, list_screen(100));
      d.buffer = list_screen(100 + n);
      // The area is row, column, rows, columns: rows 4 to 21 and columns 11 to 60. The buffer must
      // already hold the moved picture when `render` runs, as the hint itself changes no cell.
      d.writer.scrolled({4, 11, 18, 50}, n);
      const std::string with_hint = d.render();
      EXPECT_TRUE(d.term.shows(d.buffer));

      // The same change without a hint shows what the redraw costs, so the saving is measured and
      // not assumed.
      Drawn plain(mode, list_screen(100));
      plain.buffer = list_screen(100 + n);
      const std::string without = plain.render();
      EXPECT_TRUE(plain.term.shows(plain.buffer));

      // Only the rows that came free are written, each about one row of
      // 80 cells (the shading is three bytes a cell), with a few bytes to
      // set the margins.
      const std::size_t free_rows = static_cast<std::size_t>(std::abs(n));
      EXPECT_LT(with_hint.size(), free_rows * 240 + 40) << with_hint.size();
      EXPECT_GT(without.size(), 700u);  // every row of the list rewritten
    }
  }
}

TEST(AnsiWriter, ScrollHintIsRefusedWhenItCostsMore) {
  // Every row beside the rectangle differs, so moving whole rows would spoil
  // more than it saves; the result is right either way.
  ScreenBuffer before = blank_buffer();
  ScreenBuffer after = blank_buffer();
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      before.at(r, c).ch = static_cast<std::uint8_t>('A' + (r * 7 + c) % 26);
      after.at(r, c) = before.at(r, c);
    }
  }
  // Only column 5 moves. A terminal scroll of rows 2 to 21 would shift the other 79 columns too,
  // where neighbouring rows differ by 7 letters, and all of those would need repair to save 19
  // cells.
  for (int r = 2; r <= 20; ++r) after.at(r, 5) = before.at(r + 1, 5);  // a one-column list
  Drawn d(ColourMode::ansi16, before);
  d.buffer = after;
  d.writer.scrolled({2, 5, 20, 1}, 1);
  const std::string out = d.render();
  EXPECT_EQ(out.find("\x1b[2;21r"), std::string::npos);
  EXPECT_TRUE(d.term.shows(after));
}

TEST(AnsiWriter, ManyHintsAndOddHintsStayCorrect) {
  Drawn d(ColourMode::ansi16, list_screen(0));
  // Twelve hints are more than the writer keeps (`kMaxHints` is 8), so this runs the overflow
  // path. Together they amount to the move by 12 lines that the buffer shows.
  for (int i = 1; i <= 12; ++i) d.writer.scrolled({4, 11, 18, 50}, 1);
  d.buffer = list_screen(12);
  d.render();
  EXPECT_TRUE(d.term.shows(d.buffer));

  // The areas start above the screen, run past its bottom, or are no taller than the move by 3, so
  // that no row survives it. After the first pass the buffer no longer changes, and the hint then
  // claims a move that did not happen; the picture must hold all the same.
  for (Area a : {Area{0, 1, 5, 80}, Area{20, 1, 10, 80}, Area{4, 1, 1, 80}, Area{4, 1, 3, 80}}) {
    d.writer.scrolled(a, 3);
    d.buffer = list_screen(20);
    d.render();
    EXPECT_TRUE(d.term.shows(d.buffer));
  }
}

TEST(AnsiWriter, ColourModeFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    ColourMode mode;
  };
  // The order of the checks matters for linux-256color: it is a console first, so it gets eight
  // colours in spite of its ending.
  const Case cases[] = {
      {"xterm-256color", "truecolor", ColourMode::truecolor},
      {"xterm-kitty", "24bit", ColourMode::truecolor},
      {"xterm-256color", "", ColourMode::ansi256},
      {"xterm", "", ColourMode::ansi16},
      {"tmux-256color", "", ColourMode::ansi256},
      {"screen-256color", "", ColourMode::ansi256},
      {"rxvt-unicode-256color", "rxvt-xpm", ColourMode::ansi256},
      {"xterm-256color", "truecolor", ColourMode::truecolor},
      {"xterm-88color", "", ColourMode::ansi16},
      {"screen", "", ColourMode::ansi16},
      {"linux-256color", "", ColourMode::ansi8},
      {"linux", "", ColourMode::ansi8},
      {"vt100", "", ColourMode::ansi8},
      {"vt220", "", ColourMode::ansi8},
      {"", "", ColourMode::ansi16},
  };
  for (const Case& c : cases) EXPECT_EQ(colour_mode(c.term, c.colorterm), c.mode) << c.term << "/" << c.colorterm;
}

TEST(AnsiWriter, NoColorWhenNoColorIsSetAndNotEmpty) {
  EXPECT_EQ(colour_mode("xterm-256color", "truecolor", "1"), ColourMode::none);
  EXPECT_EQ(colour_mode("linux", "", "yes"), ColourMode::none);
  EXPECT_EQ(colour_mode("xterm-256color", "truecolor", ""), ColourMode::truecolor);
}

TEST(AnsiWriter, WithoutColourAColourAndItsReverseStayApart) {
  // Highlights, the table's bar and fields being edited are the reverse of
  // what they stand on.
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<Attr>(a);
    // Only the three basic colour bits are compared, so 0x19, bright blue on blue, is skipped just
    // like 0x11.
    if ((attr & 0x07) == ((attr >> 4) & 0x07)) continue;  // the same colour twice
    EXPECT_NE(mono_look(attr), mono_look(reverse(attr))) << "attribute " << a;
  }
  // Light text on a dark ground is plain, dark on light is reversed.
  EXPECT_EQ(mono_look(0x07), (MonoLook{}));
  EXPECT_EQ(mono_look(0x70), (MonoLook{.reverse = true}));
  EXPECT_EQ(mono_look(0x1E), (MonoLook{.bold = true}));
  EXPECT_EQ(mono_look(0xCE), (MonoLook{.bold = true, .blink = true}));
  EXPECT_EQ(mono_look(0x30), (MonoLook{.reverse = true}));
}

// Reads the SGR sequences straight from the bytes, because `Terminal` tracks colours and would see
// only default ones in this mode.
TEST(AnsiWriter, WithoutColourOnlyReverseBoldAndBlinkAreSent) {
  ScreenBuffer b = blank_buffer(0x17);
  for (int c = 1; c <= 80; ++c) b.at(5, c) = {'x', static_cast<Attr>(0x70)};  // a bar
  b.at(6, 1) = {'y', 0x1E};
  b.at(6, 2) = {'z', 0x9E};
  b.at(6, 3) = {'w', 0x13};  // another colour, the same look as its neighbours
  AnsiWriter w(ColourMode::none);
  const std::string out = w.render(b, CursorState{});
  std::vector<std::string> sgrs;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    // Skips digits and semicolons to find the final byte; cursor moves end in another letter and
    // the private sequences stop at their question mark, so neither is collected.
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && out[end] == 'm') sgrs.push_back(out.substr(at + 2, end - at - 2));
  }
  // The clear, the ground, the bar, yellow on blue in bold, the same
  // blinking, cyan on blue plain (and the ground after it shares its look).
  EXPECT_EQ(sgrs, (std::vector<std::string>{"0", "0", "0;7", "0;1", "0;1;5", "0"}));
}

TEST(AnsiWriter, RandomChangesAndScrollsAlwaysShowTheBuffer) {
  // The fixed seed makes a failing step come back on the next run of the same build.
  std::mt19937 rng(11);
  const Attr attrs[] = {0x07, 0x1E, 0x70, 0x9F, 0x4E, 0x17};
  for (ColourMode mode : {ColourMode::truecolor, ColourMode::ansi256, ColourMode::ansi16, ColourMode::ansi8}) {
    Drawn d(mode, list_screen(0));
    for (int step = 0; step < 300; ++step) {
      const int kind = static_cast<int>(rng() % 3);
      if (kind == 0) {
        // A few cells anywhere.
        for (int i = 0, n = static_cast<int>(rng() % 20); i < n; ++i) {
          d.buffer.at(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80)) = {
              static_cast<std::uint8_t>(rng() % 256), attrs[rng() % 6]};
        }
      } else {
        // A rectangle moved as the screen moves it, with the hint.
        const int row = 1 + static_cast<int>(rng() % 25), col = 1 + static_cast<int>(rng() % 80);
        // The limits keep the rectangle on the screen: from row 25 only one row is possible, from
        // row 1 up to 25.
        const int rows = 1 + static_cast<int>(rng() % (26 - row)), cols = 1 + static_cast<int>(rng() % (81 - col));
        const int n = static_cast<int>(rng() % 4) * (rng() % 2 ? 1 : -1);
        // A move further than the rectangle is tall just empties it; without the cap the loops
        // below would touch rows outside it.
        const int shift = std::min(std::abs(n), rows);
        ScreenBuffer& b = d.buffer;
        if (n > 0) {
          // Rows are copied starting at the end they move towards, so no source is overwritten
          // before it is read. With row 4, 5 rows and n = 2, rows 4 to 6 take 6 to 8, and rows 7
          // and 8 become blank but keep their colours.
          for (int r = row; r <= row + rows - 1 - shift; ++r)
            for (int c = col; c < col + cols; ++c) b.at(r, c) = b.at(r + shift, c);
          for (int r = row + rows - shift; r < row + rows; ++r)
            for (int c = col; c < col + cols; ++c) b.at(r, c).ch = ' ';
        } else if (n < 0) {
          for (int r = row + rows - 1; r >= row + shift; --r)
            for (int c = col; c < col + cols; ++c) b.at(r, c) = b.at(r - shift, c);
          for (int r = row; r < row + shift; ++r)
            for (int c = col; c < col + cols; ++c) b.at(r, c).ch = ' ';
        }
        d.writer.scrolled({row, col, rows, cols}, n);
      }
      d.cursor = {rng() % 2 == 0, 1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80)};
      // Lets edits and hints pile up, so that a scroll may carry cells changed since the last
      // render. The checks are skipped too, because the terminal is behind the buffer until then.
      if (rng() % 3 == 0) continue;  // several changes before the next render
      d.render();
      ASSERT_TRUE(d.term.shows(d.buffer)) << "step " << step;
      ASSERT_EQ(d.term.cursor_shown, d.cursor.visible);
      // The position counts only while the cursor is visible, as the writer leaves a hidden one
      // wherever drawing ended.
      if (d.cursor.visible) {
        ASSERT_EQ(d.term.row_, d.cursor.row);
        ASSERT_EQ(d.term.col_, d.cursor.col);
      }
    }
  }
}

}  // namespace
