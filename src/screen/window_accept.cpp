// One accept: the editing of a window's fields, from the field due next until
// one is completed or an alerted key is pressed.
//
// Rules the procedures' loops rely on:
// - A pass-through is completed without reading a key, so the last key is
//   still the one that ended the previous accept (in this window or another).
//   Reached by going back, it is completed with the key that went back.
// - Going back follows the fields actually entered (a routine's jump leaves
//   the fields in between out) and runs no routine of the field left.
// - An alerted key completes the field being edited as Enter would and is
//   recorded as the last key.
// - A number or date field is completed only with a text that reads back
//   (blank reads as 0); any other stays as typed, with a beep and the
//   window's message line saying why. Ctrl+Esc, which leaves the window at
//   once, is never held up: it keeps the variable's value instead.
// - The accept touches the cursor only while an entry field is edited, and
//   leaves the current area on what was edited last (field, menu item, bar),
//   which is where the next window opens.

#include <algorithm>
#include <cstdlib>

#include "base/keys.h"
#include "base/text.h"
#include "screen/line_editor.h"
#include "screen/window.h"

namespace {

constexpr std::string_view kNotANumber = "NOT A NUMBER";
constexpr std::string_view kNotADate = "NOT A VALID DATE";

enum class Step { completed, back };

struct Outcome {
  Step step;
  int key;             ///< the key that completed the field or went back
  bool record = true;  ///< false: the last key stays what it was
};

}  // namespace

struct WindowAccess {
  Window& w;
  Screen& screen;

  int run();
  Outcome run_field(int number, bool backwards, int back_key);
  Outcome entry(const FieldSpec& f);
  Outcome pause();
  Outcome menu(const FieldSpec& f);
  Outcome list(const FieldSpec& f);

  void enter(int number);
  int screen_row(int row) const { return w.top_ + row - 1; }
  int screen_col(int col) const { return w.left_ + col - 1; }

  /// Shows `width` cells at a screen position in the reverse of their
  /// colours, keeping what they were in `under`.
  void light(SavedArea& under, int row, int col, int width);
};

int WindowAccess::run() {
  const int count = static_cast<int>(w.spec_.fields.size());
  if (count == 0) return 0;
  int f = w.next_ > 0 ? std::min(w.next_, count) : std::min(w.completed_ + 1, count);
  w.next_ = 0;
  enter(f);
  bool backwards = false;
  int back_key = 0;
  for (;;) {
    const Outcome out = run_field(f, backwards, back_key);
    if (out.step == Step::back && w.visited_.size() > 1) {
      w.visited_.pop_back();
      f = w.visited_.back();
      backwards = true;
      back_key = out.key;
      continue;
    }
    // Completed, or going back from the first field entered, which has
    // nothing before it: the field itself is completed by that key.
    w.completed_ = f;
    if (out.record) screen.set_last_key(out.key);
    return f;
  }
}

void WindowAccess::enter(int number) {
  auto& v = w.visited_;
  const auto at = std::find(v.begin(), v.end(), number);
  if (at == v.end())
    v.push_back(number);
  else
    v.erase(at + 1, v.end());
}

Outcome WindowAccess::run_field(int number, bool backwards, int back_key) {
  const FieldSpec& f = w.spec_.fields[static_cast<std::size_t>(number) - 1];
  switch (f.kind) {
    case FieldKind::entry:
      if (edits(f)) return entry(f);
      [[fallthrough]];
    case FieldKind::pass_through:
      return backwards ? Outcome{Step::completed, back_key} : Outcome{Step::completed, 0, false};
    case FieldKind::pause:
      return pause();
    case FieldKind::menu:
      return menu(f);
    case FieldKind::list:
      return list(f);
  }
  return {Step::completed, 0, false};
}

Outcome WindowAccess::entry(const FieldSpec& f) {
  const int width = f.format.width;
  const int row = screen_row(f.row), col = screen_col(f.col);
  std::vector<Attr> normal(static_cast<std::size_t>(width)), editing(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const bool on_screen = row >= 1 && row <= kScreenRows && col + i >= 1 && col + i <= kScreenCols;
    normal[k] = f.attr ? *f.attr : (on_screen ? screen.at(row, col + i).attr : Attr{0x07});
    editing[k] = f.edit_attr ? *f.edit_attr : reverse(normal[k]);
  }
  LineEditor editor(format_field(f.var, f.format), width,
                    {.upper = f.upper,
                     .numeric = f.format.numeric(),
                     .date = f.format.kind == FormatKind::date8,
                     .insert = f.insert});
  const CursorState cursor_before = screen.cursor();
  screen.set_current_area({row, col, 1, width});

  auto draw = [&](const std::string& shown, const std::vector<Attr>& attrs) {
    for (int i = 0; i < width; ++i) {
      const auto k = static_cast<std::size_t>(i);
      screen.write(row, col + i, std::string_view(&shown[k], 1), attrs[k]);
    }
  };
  // Leaving the field: the variable's value in the normal colour, the cursor
  // as it was before the field.
  auto leave = [&](Step step, int key) {
    std::string shown = format_field(f.var, f.format);
    shown.resize(static_cast<std::size_t>(width), ' ');
    draw(shown, normal);
    screen.set_cursor(cursor_before);
    return Outcome{step, key};
  };

  for (;;) {
    draw(editor.text(), editing);
    screen.show_cursor(row, col + editor.cursor());
    const int code = screen.read_key();
    Step step = Step::completed;
    if (!screen.alerted(code)) {
      const LineEditor::Outcome out = editor.key(code);
      if (out == LineEditor::Outcome::refused) screen.beep();
      if (out == LineEditor::Outcome::editing || out == LineEditor::Outcome::refused) continue;
      step = out == LineEditor::Outcome::back ? Step::back : Step::completed;
    }
    // Completed: the text goes into the variable. A text that does not read
    // back as the field's value (no number, no real day) is never stored:
    // the field stays as typed, saying why, unless the key leaves the window
    // at once (Ctrl+Esc), which then keeps the variable's value.
    if (step == Step::completed && editor.changed()) {
      const std::string typed = f.left_justify ? left_justified(editor.text()) : editor.text();
      if (!store_field(f.var, f.format, typed) && code != key::CtrlEsc) {
        screen.beep();
        const bool date = f.format.kind == FormatKind::date8;
        if (w.spec_.message_line) w.spec_.message_line(w, date ? kNotADate : kNotANumber);
        continue;
      }
    }
    return leave(step, code);
  }
}

Outcome WindowAccess::pause() {
  const int code = screen.read_key();
  if (!screen.alerted(code) && (code == key::Esc || code == key::Up)) return {Step::back, code};
  return {Step::completed, code};
}

void WindowAccess::light(SavedArea& under, int row, int col, int width) {
  under.restore(screen);
  if (row < 1 || row > kScreenRows) return;
  under = SavedArea(screen, {row, col, 1, width});
  for (int c = std::max(col, 1); c < col + width && c <= kScreenCols; ++c)
    screen.at(row, c).attr = reverse(screen.at(row, c).attr);
}

Outcome WindowAccess::menu(const FieldSpec& f) {
  // An item chosen before: the highlight starts again on item 1, or on the
  // item the procedure asked for.
  w.lit_.restore(screen);
  const int n = static_cast<int>(f.items.size());
  std::vector<std::string> texts;
  for (const auto& item : f.items) texts.push_back(to_cp437(item.text));
  int h = w.resume_ >= 1 && w.resume_ <= n ? w.resume_ : 1;
  w.resume_ = 0;
  auto choose = [&](int item, int code) {
    w.choice_ = item;
    return Outcome{Step::completed, code};
  };
  auto back = [&](int code) {
    w.lit_.restore(screen);
    w.choice_ = 0;
    return Outcome{Step::back, code};
  };

  // The item under a click: 0 for none.
  auto item_at = [&](int code) {
    for (int i = 1; i <= n; ++i) {
      const MenuItem& item = f.items[static_cast<std::size_t>(i) - 1];
      const int width = static_cast<int>(texts[static_cast<std::size_t>(i) - 1].size());
      const int row = screen_row(item.row), col = screen_col(item.col);
      if (key::click_row(code) == row && key::click_col(code) >= col && key::click_col(code) < col + width) return i;
    }
    return 0;
  };
  bool clicked = false;

  for (;;) {
    if (n > 0) {
      const MenuItem& item = f.items[static_cast<std::size_t>(h) - 1];
      const int width = static_cast<int>(texts[static_cast<std::size_t>(h) - 1].size());
      const int row = screen_row(item.row), col = screen_col(item.col);
      if (w.lit_.area().row != row || w.lit_.area().col != col) light(w.lit_, row, col, width);
      screen.set_current_area({row, col, 1, width});
    }
    // A click on an item is moving there and Enter: the item is lit and
    // the current area first, as for a key.
    if (clicked) return choose(h, key::Enter);
    const int code = screen.read_input();
    if (key::event(code)) {
      if (key::is_click(code) && item_at(code) != 0) {
        h = item_at(code);
        clicked = true;
      }
      continue;
    }
    if (screen.alerted(code)) return choose(0, code);
    if (n == 0) {
      if (code == key::Esc || code == key::Up) return back(code);
      if (code == key::Enter) return choose(0, code);
      continue;
    }
    if (std::find(f.choose_keys.begin(), f.choose_keys.end(), code) != f.choose_keys.end()) return choose(h, code);
    const MenuItem& at = f.items[static_cast<std::size_t>(h) - 1];
    switch (code) {
      case key::Up:
        if (h == 1) return back(code);
        --h;
        break;
      case key::Down:
        if (h == n) return choose(h, code);
        ++h;
        break;
      case key::Left:
      case key::Right: {
        // The nearest item on the same row in that direction.
        int best = 0;
        for (int i = 1; i <= n; ++i) {
          const MenuItem& it = f.items[static_cast<std::size_t>(i) - 1];
          if (it.row != at.row || i == h) continue;
          const bool side = code == key::Left ? it.col < at.col : it.col > at.col;
          if (!side) continue;
          if (best == 0 || std::abs(it.col - at.col) < std::abs(f.items[best - 1].col - at.col)) best = i;
        }
        if (best != 0) h = best;
        break;
      }
      case key::Home:
        h = 1;
        break;
      case key::End:
        h = n;
        break;
      case key::Tab:
        h = h % n + 1;
        break;
      case key::ShiftTab:
        h = (h + n - 2) % n + 1;
        break;
      case key::Enter:
        return choose(h, code);
      case key::Esc:
        return back(code);
      default:
        if (key::printable(code) && code != ' ') {
          const char wanted = to_upper(static_cast<char>(code));
          int found = 0;
          for (int step = 1; step <= n && found == 0; ++step) {
            const int i = (h - 1 + step) % n + 1;
            const std::string& t = texts[static_cast<std::size_t>(i) - 1];
            const std::size_t first = t.find_first_not_of(' ');
            if (first != std::string::npos && to_upper(t[first]) == wanted) found = i;
          }
          if (found == 0)
            screen.beep();
          else
            h = found;
        }
        break;
    }
  }
}

Outcome WindowAccess::list(const FieldSpec& f) {
  const int rows = std::max(f.rows, 1), width = std::max(f.width, 1);
  const int top = screen_row(f.row), col = screen_col(f.col);
  auto blank = [&](int r) { return all_blank(screen.text(top + r - 1, col, width)); };
  auto first_filled = [&](int from, int dir) {
    for (int r = from; r >= 1 && r <= rows; r += dir)
      if (!blank(r)) return r;
    return 0;
  };

  int bar = std::clamp(w.bar_row_, 1, rows);
  const bool empty_page = first_filled(1, 1) == 0;
  if (blank(bar) && !empty_page) bar = first_filled(1, 1);
  SavedArea shown;
  // The bar leaves the list as it found it: the table scrolls and redraws
  // rows in the colour already there.
  auto finish = [&](Step step, int row, int code) {
    shown.restore(screen);
    w.bar_row_ = row;
    screen.set_current_area({top + row - 1, col, 1, width});
    return Outcome{step, code};
  };

  // The list row under a click, when it is filled: 0 for none.
  auto row_at = [&](int code) {
    const int r = key::click_row(code) - top + 1, c = key::click_col(code);
    return r >= 1 && r <= rows && c >= col && c < col + width && !blank(r) ? r : 0;
  };

  for (;;) {
    if (!empty_page) light(shown, top + bar - 1, col, width);
    screen.set_current_area({top + bar - 1, col, 1, width});
    int code = screen.read_input();
    // A notch of the wheel is three arrow keys, scrolling at the ends as
    // they do; a click moves the bar to its row, and on the bar's row is
    // Enter.
    if (code == key::WheelUp || code == key::WheelDown) {
      code = code == key::WheelUp ? key::Up : key::Down;
      screen.repeat_key(code, key::WheelRows - 1);
    } else if (key::is_click(code) && row_at(code) != 0) {
      if (row_at(code) == bar) return finish(Step::completed, bar, key::Enter);
      bar = row_at(code);
      continue;
    } else if (key::event(code)) {
      continue;
    }
    if (screen.alerted(code)) return finish(Step::completed, bar, code);
    switch (code) {
      case key::Up:
      case key::Left:
      case key::ShiftTab: {
        const int r = first_filled(bar - 1, -1);
        if (r != 0 && !empty_page)
          bar = r;
        else if (code == key::Up)
          return finish(Step::completed, 1, code);
        else
          return finish(Step::back, bar, code);
        break;
      }
      case key::Down:
      case key::Right:
      case key::Tab: {
        const int r = first_filled(bar + 1, 1);
        if (r != 0 && !empty_page)
          bar = r;
        else
          return finish(Step::completed, rows, code);
        break;
      }
      case key::Home:
      case key::End: {
        const int r = code == key::Home ? first_filled(1, 1) : first_filled(rows, -1);
        if (r == 0) return finish(Step::completed, 1, code);
        bar = r;
        break;
      }
      case key::Enter:
      case key::Backspace:
      case key::PgUp:
      case key::PgDn:
      case key::Ins:
      case key::Del:
      case key::CtrlPgUp:
      case key::CtrlPgDn:
        return finish(Step::completed, bar, code);
      case key::Esc:
        return finish(Step::back, bar, code);
      default:
        if (key::character(code)) return finish(Step::completed, bar, code);
        screen.beep();
        break;
    }
  }
}

int Window::accept() { return WindowAccess{*this, screen_}.run(); }
