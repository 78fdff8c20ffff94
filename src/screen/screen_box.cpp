// The boxes the screen puts up over everything, whatever window is open: the
// stop box, the "File In Use" box and the "Program Halt" box. Each keeps what
// it covers and the cursor and gives them back when it closes; none touches
// the last key.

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

/// Centred on the screen: the title in the top line, the lines centred
/// inside the double-line box with a blank line between them.
class ScreenBox {
 public:
  ScreenBox(Screen& screen, std::string_view title, const std::vector<std::string>& lines)
      : screen_(screen), saved_cursor_(screen.cursor()) {
    std::vector<std::string> shown;
    for (const auto& l : lines) shown.push_back(l.substr(0, kScreenCols - 8));
    int inner = static_cast<int>(title.size()) + 4;
    for (const auto& l : shown) inner = std::max(inner, static_cast<int>(l.size()) + 6);
    const int cols = inner + 2;
    const int rows = static_cast<int>(lines.size()) * 2 + 3;
    const int top = (kScreenRows - rows) / 2 + 1;
    const int left = (kScreenCols - cols) / 2 + 1;
    saved_ = SavedArea(screen, {top, left, rows, cols});

    for (const TextItem& item : double_box(rows, cols, kBoxAttr))
      screen.write(top + item.row - 1, left + item.col - 1, to_cp437(item.text), *item.attr);
    const std::string inside(static_cast<std::size_t>(cols - 2), ' ');
    for (int r = 1; r < rows - 1; ++r) screen.write(top + r, left + 1, inside, kBoxAttr);
    const std::string heading = " " + std::string(title) + " ";
    screen.write(top, left + (cols - static_cast<int>(heading.size())) / 2, heading, kBoxAttr);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const int width = static_cast<int>(shown[i].size());
      screen.write(top + 2 + static_cast<int>(i) * 2, left + (cols - width) / 2, shown[i], kBoxAttr);
    }
    screen.hide_cursor();
  }

  ~ScreenBox() {
    saved_.restore(screen_);
    screen_.set_cursor(saved_cursor_);
  }

  ScreenBox(const ScreenBox&) = delete;
  ScreenBox& operator=(const ScreenBox&) = delete;

 private:
  Screen& screen_;
  CursorState saved_cursor_;
  SavedArea saved_;
};

// The message line of a box that asks: the message in apostrophes, or "NO
// REASON GIVEN" without them when it is empty.
std::string message_line(std::string_view message) {
  std::string_view shown = trim_right(message);
  if (shown.empty()) return "NO REASON GIVEN";
  if (shown.size() > kMessageMax) shown = shown.substr(0, kMessageMax);
  return "'" + std::string(shown) + "'";
}

}  // namespace

void Screen::stop(std::string_view message) {
  ScreenBox box(*this, "Program Stop", {message_line(message), "Press Esc to quit program, Enter to continue"});
  for (;;) {
    flush();
    const int code = keyboard_.read_key();
    if (code == key::Esc || code == key::CtrlEsc) throw ProgramEnd{0, ""};
    if (code == key::Enter || code == key::CtrlEnter) return;
    // A second Ctrl+Break while the box is up asks for what is already shown.
    if (code != key::CtrlBreak) beep();
  }
}

bool Screen::file_in_use(std::string_view message) {
  bool again = false;
  {
    ScreenBox box(*this, "File In Use", {message_line(message), "Press Enter to try again, Esc to give up"});
    for (;;) {
      flush();
      const int code = keyboard_.read_key();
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
    ScreenBox box(*this, "Program Halt", {"Error " + error, "Press any key to end the program"});
    flush();
    keyboard_.read_key();
  }
  throw ProgramEnd{3, error};
}
