// The boxes the screen puts up over everything, whatever window is open: the
// stop box, the "File In Use" box, the "Program Halt" box and the help
// window. Each keeps what it covers and the cursor and gives them back when
// it closes; none touches the last key.

#include <algorithm>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "base/text.h"
#include "screen/double_box.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace {

constexpr Attr kBoxAttr = on(white, red);
constexpr int kMessageMax = 46;
constexpr std::size_t kBoxLineMost = kScreenCols - 8;  // the widest line of a box

constexpr Attr kHelpAttr = on(black, cyan);
constexpr Attr kHelpKeys = on(white, cyan);
constexpr Attr kHelpHeading = on(blue, cyan);
constexpr int kHelpCols = kScreenCols - 2;  // the widest help window
constexpr int kHelpFrame = 4;  // rows that are not the help's own: the borders, a rule, the foot line

/// A box centred on the screen, over everything: the double-line border in
/// its colour, the title in the top line, the inside blank. It keeps what
/// it covers and the cursor, hides the cursor, and gives them back when it
/// closes.
class CentredBox {
 public:
  CentredBox(Screen& screen, std::string_view title, int rows, int cols, Attr attr,
             const std::vector<BoxJoin>& joins = {})
      : screen_(screen),
        saved_cursor_(screen.cursor()),
        top_((kScreenRows - rows) / 2 + 1),
        left_((kScreenCols - cols) / 2 + 1),
        cols_(cols),
        overlay_(screen, {top_, left_, rows, cols}) {
    for (const TextItem& item : double_box(rows, cols, attr, joins))
      screen.write(top_ + item.row - 1, left_ + item.col - 1, to_cp437(item.text), *item.attr);
    const std::string inside(static_cast<std::size_t>(cols - 2), ' ');
    for (int r = 1; r < rows - 1; ++r)
      if (std::none_of(joins.begin(), joins.end(), [&](const BoxJoin& j) { return j.row == r + 1; }))
        screen.write(top_ + r, left_ + 1, inside, attr);
    const std::string heading = " " + std::string(title) + " ";
    screen.write(top_, left_ + (cols - static_cast<int>(heading.size())) / 2, heading, attr);
    screen.hide_cursor();
  }

  ~CentredBox() { screen_.set_cursor(saved_cursor_); }

  CentredBox(const CentredBox&) = delete;
  CentredBox& operator=(const CentredBox&) = delete;

  /// Box row and column, counted from 1 at the border.
  void write(int row, int col, std::string_view cp437, Attr attr) {
    screen_.write(top_ + row - 1, left_ + col - 1, cp437, attr);
  }
  /// `cp437` centred in the box's row.
  void centre(int row, std::string_view cp437, Attr attr) {
    write(row, (cols_ - static_cast<int>(cp437.size())) / 2 + 1, cp437, attr);
  }

 private:
  Screen& screen_;
  CursorState saved_cursor_;
  int top_, left_, cols_;
  Overlay overlay_;
};

/// The boxes that ask: the title in the top line, the lines centred inside
/// the white on red box with a blank line between them.
class ScreenBox {
 public:
  ScreenBox(Screen& screen, std::string_view title, const std::vector<std::string>& lines)
      : box_(screen, title, rows(lines), cols(title, lines), kBoxAttr) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      box_.centre(3 + static_cast<int>(i) * 2, shown(lines[i]), kBoxAttr);
  }

 private:
  static std::string_view shown(std::string_view line) { return line.substr(0, kBoxLineMost); }
  static int rows(const std::vector<std::string>& lines) { return static_cast<int>(lines.size()) * 2 + 3; }
  static int cols(std::string_view title, const std::vector<std::string>& lines) {
    int inner = static_cast<int>(title.size()) + 4;
    for (const auto& l : lines) inner = std::max(inner, static_cast<int>(shown(l).size()) + 6);
    return inner + 2;
  }

  CentredBox box_;
};

// The help of each box, beside the box's own lines below.
const Help kStopHelp{"Program Stop",
                     {
                         {"Enter, Ctrl+Enter", "closes the box; the program goes on"},
                         {"Esc, Ctrl+Esc", "ends the program"},
                         {"Ctrl+Break", "nothing more: its box is up"},
                         {"any other key", "beeps; the box stays"},
                     }};
const Help kFileInUseHelp{
    "File In Use",
    {
        {"Enter, Ctrl+Enter", "tries the file again"},
        {"Esc, Ctrl+Esc", "gives up: nothing is written, and a form keeps what was typed in it"},
        {"Ctrl+Break", "nothing while the box is up"},
        {"any other key", "beeps; the box stays"},
    }};
const Help kHaltHelp{
    "Program Halt",
    {
        {"Enter, Esc, any key", "ends the program; the data files keep every change made before"},
        {"Ctrl+Break", "as any key"},
    }};

// The message line of a box that asks: the message in apostrophes, or "NO
// REASON GIVEN" without them when it is empty.
std::string message_line(std::string_view message) {
  std::string_view shown = trim_right(message);
  if (shown.empty()) return "NO REASON GIVEN";
  if (shown.size() > kMessageMax) shown = shown.substr(0, kMessageMax);
  return "'" + std::string(shown) + "'";
}

}  // namespace

void Screen::say_whole(std::string_view message, std::size_t shown) {
  // The box shows as much as its line holds; the status line beneath it
  // says the rest, until the key that answers the box.
  if (trim_right(message).size() > shown) set_status(trim_right(message));
}

void Screen::stop(std::string_view message) {
  say_whole(message, kMessageMax);
  ScreenBox box(*this, "Program Stop", {message_line(message), "Press Esc to quit program, Enter to continue"});
  for (;;) {
    const int code = box_key(kStopHelp);
    if (code == key::Esc || code == key::CtrlEsc) throw ProgramEnd{0, ""};
    if (code == key::Enter || code == key::CtrlEnter) return;
    // A second Ctrl+Break while the box is up asks for what is already shown.
    if (code != key::CtrlBreak) beep();
  }
}

bool Screen::file_in_use(std::string_view message) {
  bool again = false;
  {
    say_whole(message, kMessageMax);
    ScreenBox box(*this, "File In Use", {message_line(message), "Press Enter to try again, Esc to give up"});
    for (;;) {
      const int code = box_key(kFileInUseHelp);
      if (code == key::Enter || code == key::CtrlEnter || code == key::Esc || code == key::CtrlEsc) {
        again = code == key::Enter || code == key::CtrlEnter;
        break;
      }
      if (code != key::CtrlBreak) beep();
    }
  }
  // The box goes at once: trying again may wait as long again for the lock.
  flush();
  return again;
}

void Screen::halt(int code, std::string_view text) {
  const std::string error = std::to_string(code) + ": " + std::string(trim_right(text));
  {
    say_whole("Error " + error, kBoxLineMost);
    std::vector<std::string> lines = {"Error " + error};
    if (!halt_note_.empty()) lines.push_back(halt_note_);
    lines.push_back("Press any key to end the program");
    ScreenBox box(*this, "Program Halt", lines);
    box_key(kHaltHelp);
  }
  throw ProgramEnd{3, error};
}

int Screen::box_key(const Help& help) {
  for (;;) {
    flush();
    const int code = next_input(false);
    if (code == key::F(1)) {
      if (show_help(help)) return key::CtrlBreak;
      continue;
    }
    set_status("");
    return code;
  }
}

bool Screen::show_help(const Help& help) {
  const std::vector<HelpRow> rows = help_rows(help, kHelpCols - 4);
  const std::string title = to_cp437("Help: " + help.name);
  // Rows 1 to 24 at most: the status line stays, with its "F1 Help".
  const int most = kScreenRows - 1 - kHelpFrame;
  const int shown = std::min(static_cast<int>(rows.size()), most);
  const int last_first = static_cast<int>(rows.size()) - shown;
  int width = static_cast<int>(title.size()) + 6;
  for (const HelpRow& r : rows) width = std::max(width, static_cast<int>(r.text.size()) + 4);
  const std::string closes = "Esc or F1 closes";
  width = std::max(width, static_cast<int>(closes.size()) + 4);
  if (last_first > 0) width = kHelpCols;
  const int box_rows = shown + kHelpFrame;
  CentredBox box(*this, title, box_rows, width, kHelpAttr, {{box_rows - 2, Join::single_line}});

  int first = 0;
  for (;;) {
    const std::string blank(static_cast<std::size_t>(width - 2), ' ');
    for (int i = 0; i < shown; ++i) {
      const HelpRow& r = rows[static_cast<std::size_t>(first + i)];
      box.write(2 + i, 2, blank, kHelpAttr);
      box.write(2 + i, 3, r.text, r.heading ? kHelpHeading : kHelpAttr);
      if (r.keys > 0) box.write(2 + i, 3, r.text.substr(0, static_cast<std::size_t>(r.keys)), kHelpKeys);
    }
    std::string foot = closes;
    if (last_first > 0) {
      const std::string where = to_cp437("↑↓ PgUp PgDn  ") + std::to_string(first + 1) + "-" +
                                std::to_string(first + shown) + " of " + std::to_string(rows.size());
      foot += std::string(static_cast<std::size_t>(width - 4) - foot.size() - where.size(), ' ') + where;
    }
    box.write(box_rows - 1, 2, blank, kHelpAttr);
    box.write(box_rows - 1, 3, foot, kHelpAttr);

    flush();
    const int code = next_input(true);
    if (code == key::Esc || code == key::F(1)) return false;
    if (code == key::CtrlBreak) return true;
    int to = first;
    switch (code) {
      case key::Up:
        to = first - 1;
        break;
      case key::Down:
        to = first + 1;
        break;
      case key::PgUp:
        to = first - shown;
        break;
      case key::PgDn:
        to = first + shown;
        break;
      case key::Home:
        to = 0;
        break;
      case key::End:
        to = last_first;
        break;
      case key::WheelUp:
        to = first - key::WheelRows;
        break;
      case key::WheelDown:
        to = first + key::WheelRows;
        break;
      case key::Resized:
        continue;
      default:
        if (key::is_click(code)) continue;
        beep();
        continue;
    }
    first = std::clamp(to, 0, last_first);
  }
}
