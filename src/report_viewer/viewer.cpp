#include "report_viewer/viewer.h"

#include <algorithm>
#include <optional>

#include "base/keys.h"
#include "base/text.h"
#include "report_run/print_stream.h"
#include "report_viewer/report_spool.h"
#include "screen/reason_box.h"
#include "screen/screen_loop.h"
#include "screen/window.h"

namespace {

// The viewer's layout: the report's lines on rows 1 to 24, the status line
// on row 25. On a terminal of 24 rows the viewer covers rows 2 to 25, which
// is what the terminal then shows: 23 lines of the report, the status line
// still on row 25.
constexpr int kStatusRow = kScreenRows;
constexpr Attr kReport = on(light_grey, black);
constexpr Attr kFound = reverse(kReport);  // the text found, lit as a menu lights its item
constexpr Attr kStatus = on(black, cyan);
constexpr std::string_view kHelp = "F1 Help";

// The progress box: the report's name in its top line, the pages so far
// and how to stop.
constexpr int kProgressCols = 44;
constexpr Attr kProgress = on(yellow, blue);
constexpr Attr kProgressBorder = on(light_cyan, blue);

// The text asked for by F7, on row 25.
constexpr int kTextCol = 7;
using SearchText = Text<40>;

const Help kKeys = {"Report on the screen",
                   {
                       {"Up, Down", "one line up or down"},
                       {"PgUp, PgDn", "24 lines up or down (23 on a terminal of 24 rows)"},
                       {"the mouse wheel", "three lines up or down a notch"},
                       {"Home, Ctrl+Home", "the first line"},
                       {"End, Ctrl+End", "the last screen"},
                       {"Ctrl+PgUp", "the first line of the previous page"},
                       {"Ctrl+PgDn", "the first line of the next page"},
                       {"F7", "find a text (capitals or not): the next line holding it"},
                       {"Shift+F7", "find the same text again"},
                       {"F2", "print the report"},
                       {"Esc, F10, Ctrl+Esc", "back to the menu"},
                   }};

const Help kFindKeys = {"Find a text",
                        {
                            {"Enter", "finds the next line holding the text typed"},
                            {"Esc", "back to the report"},
                        }};

WindowSpec progress_window() {
  return {.rows = 3,
          .cols = kProgressCols,
          .attr = kProgress,
          .texts = {
              {1, 1, "┌" + repeat("─", kProgressCols - 2) + "┐", kProgressBorder},
              {2, 1, "│", kProgressBorder},
              {2, kProgressCols, "│", kProgressBorder},
              {3, 1, "└" + repeat("─", kProgressCols - 2) + "┘", kProgressBorder},
              {2, kProgressCols - 11, "Esc stops"},
          }};
}

WindowSpec viewer_window(int rows) { return {.rows = rows, .cols = kScreenCols, .attr = kReport, .help = kKeys}; }

WindowSpec text_window(SearchText& text) {
  return {.rows = 1,
          .cols = kScreenCols,
          .attr = kStatus,
          .texts = {{1, 1, "Find:"},
                    {1, 49, "Enter finds, Esc back"},
                    {1, kScreenCols - static_cast<int>(kHelp.size()) + 1, std::string(kHelp)}},
          .fields = {
              {.kind = FieldKind::pass_through, .row = 1, .col = kTextCol},
              {.kind = FieldKind::entry,
               .row = 1,
               .col = kTextCol,
               .var = bind(text),
               .format = Format::Text(static_cast<int>(SearchText::size())),
               .edit_attr = on(black, light_grey),
               .insert = true},
          },
          .help = layered({"", field_editing_help()}, kFindKeys)};
}

// Why a report cannot be shown, until Enter (or Esc) is pressed.
void not_shown(Context& ctx, std::string_view reason) {
  Screen& screen = ctx.screen;
  const int last_key = screen.last_key();
  {
    const ReasonBox box(screen, "Report not shown", reason, "Press Enter to go on",
                        {"Report not shown",
                         {
                             {"Enter, Esc", "back to the menu"},
                             {"any other key", "beeps; the box stays"},
                         }});
    for (;;) {
      const int k = screen.read_key();
      if (k == key::Enter || k == key::CtrlEnter || k == key::Esc || k == key::CtrlEsc) break;
      screen.beep();
    }
  }
  // The box is no window of the procedures: the key that closed it is not
  // theirs to see.
  screen.set_last_key(last_key);
}

std::string cannot_keep(std::string_view error) { return "The report cannot be kept for the screen: " + std::string(error); }
std::string cannot_read(std::string_view error) { return "The report kept for the screen cannot be read: " + std::string(error); }

// Sets the context's report printer for as long as the report runs, and
// gives it back whichever way the run ends.
class ReportTo {
 public:
  ReportTo(Context& ctx, Printer& printer) : ctx_(ctx), before_(ctx.report_to) { ctx.report_to = &printer; }
  ~ReportTo() { ctx_.report_to = before_; }
  ReportTo(const ReportTo&) = delete;
  ReportTo& operator=(const ReportTo&) = delete;

 private:
  Context& ctx_;
  Printer* before_;
};

// The screen's part of a run into the spool, asked by the spool on the
// report's own thread: the box of the pages so far, once the run has taken
// `progress_after`, and Esc, which stops the run.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  Progress(Context& ctx, std::string_view name, const ReportSpool& spool, ViewTiming timing)
      : screen_(ctx.screen), name_(name), spool_(spool), timing_(timing), started_(Clock::now()) {}

  bool go_on() {
    const auto now = Clock::now();
    if (now < next_) return true;
    next_ = now + timing_.progress_every;
    if (!window_ && now - started_ >= timing_.progress_after) {
      window_.emplace(screen_, progress_window());
      // The name is code page 437 already, as a text item's is not.
      const std::string title = " " + std::string(name_.substr(0, kProgressCols - 6)) + " ";
      window_->write(1, (kProgressCols - static_cast<int>(title.size())) / 2 + 1, title, kProgressBorder);
      screen_.hide_cursor();
    }
    // Esc stops the run. Before the box shows, other keys are typed ahead
    // for the viewer; once it shows, they beep.
    for (int k = screen_.peek_key(); k != 0; k = screen_.peek_key()) {
      if (k != key::Esc && k != key::CtrlEsc && !window_) break;
      screen_.read_key();
      if (k == key::Esc || k == key::CtrlEsc) {
        stopped_ = true;
        return false;
      }
      screen_.beep();
    }
    if (window_) {
      const std::string pages = "Pages so far: " + std::to_string(spool_.pages_so_far());
      window_->write(2, 3, pages + std::string(static_cast<std::size_t>(kProgressCols - 16) - pages.size(), ' '));
      screen_.flush();
    }
    return true;
  }

  bool stopped() const { return stopped_; }

 private:
  Screen& screen_;
  std::string_view name_;
  const ReportSpool& spool_;
  ViewTiming timing_;
  Clock::time_point started_;
  Clock::time_point next_{};
  std::optional<Window> window_;
  bool stopped_ = false;
};

class Viewer {
 public:
  Viewer(Context& ctx, std::string name, ReportSpool& spool)
      : ctx_(ctx), screen_(ctx.screen), name_(std::move(name)), spool_(spool) {
    lay_out();
  }

  /// The key loop, until the user leaves; false when the spool could not be
  /// read (`error_` says why).
  bool run() {
    for (;;) {
      if (screen_.rows() != rows_) lay_out();
      if (!show()) return false;
      const int k = screen_.read_input();
      if (k == key::Resized || key::is_click(k)) continue;
      not_found_ = false;
      switch (k) {
        case key::Up: move(top_ - 1); break;
        case key::Down: move(top_ + 1); break;
        case key::WheelUp: move(top_ - key::WheelRows); break;
        case key::WheelDown: move(top_ + key::WheelRows); break;
        case key::PgUp: move(top_ - lines()); break;
        case key::PgDn: move(top_ + lines()); break;
        case key::Home:
        case key::CtrlHome: move(1); break;
        case key::End:
        case key::CtrlEnd: move(last_top()); break;
        case key::CtrlPgUp: move(first_of_page(page_of(top_) - 1)); break;
        case key::CtrlPgDn:
          if (page_of(top_) < spool_.pages()) move(first_of_page(page_of(top_) + 1));
          break;
        case key::F(7):
          if (ask_text() && !find()) return false;
          break;
        case key::ShiftF(7):
          if ((!text_.blank() || ask_text()) && !find()) return false;
          break;
        case key::F(2):
          if (!print()) return false;
          break;
        case key::Esc:
        case key::CtrlEsc:
          screen_.set_last_key(k);
          return true;
        default: break;
      }
    }
  }

  const std::string& error() const { return error_; }

 private:
  static long page_of(long line) { return (std::max(line, 1L) - 1) / ReportSpool::kPageLines + 1; }
  static long first_of_page(long page) { return (std::max(page, 1L) - 1) * ReportSpool::kPageLines + 1; }
  int lines() const { return rows_ - 1; }
  long last_top() const { return std::max(1L, spool_.lines() - lines() + 1); }

  // The window for the rows the terminal shows: all 25, or rows 2 to 25 of
  // a terminal of 24 (a window of 24 rows opens below the current area).
  void lay_out() {
    window_.reset();  // the cursor as it was before the viewer
    rows_ = std::min(screen_.rows(), kScreenRows);
    if (rows_ < kScreenRows) screen_.set_current_area({kScreenRows - rows_, 1, 1, kScreenCols});
    window_.emplace(screen_, viewer_window(rows_));
    screen_.hide_cursor();
    move(top_);
  }
  void move(long top) { top_ = std::clamp(top, 1L, last_top()); }

  // The lines from the top one, the text found lit, and the status line.
  bool show() {
    if (!spool_.read_lines(top_, lines(), &shown_, &error_)) {
      error_ = cannot_read(error_);
      return false;
    }
    for (int row = 1; row <= lines(); ++row) {
      const std::string& line = shown_[static_cast<std::size_t>(row) - 1];
      window_->write(row, 1, line, kReport);
      if (found_ != top_ + row - 1) continue;
      for (int col : columns_of(line, text_.trimmed())) {
        window_->paint(row, col + 1, 1, static_cast<int>(text_.trimmed().size()), kFound);
      }
    }
    status();
    return true;
  }

  // The report's name (or "NOT FOUND" after a search that found nothing),
  // then "Page P of N", "Line L of T" and "F1 Help" at the right; P and L
  // as wide as N and T, so that nothing moves as they change.
  void status() {
    const long lines = spool_.lines(), pages = spool_.pages();
    auto of = [](long n, long total) {
      const std::string all = std::to_string(total), one = std::to_string(n);
      return std::string(all.size() - std::min(all.size(), one.size()), ' ') + one + " of " + all;
    };
    const std::string right = "Page " + of(lines == 0 ? 0 : page_of(top_), pages) + "   Line " +
                              of(std::min(top_, lines), lines) + "   " + std::string(kHelp);
    const std::string_view left = not_found_ ? std::string_view("NOT FOUND") : std::string_view(name_);
    // The name gives way to the figures, with two blanks between.
    const std::size_t room = kScreenCols - std::min<std::size_t>(right.size(), kScreenCols);
    std::string row(left.substr(0, room >= 2 ? room - 2 : 0));
    row.resize(room, ' ');
    row += right;
    window_->write(rows_, 1, row.substr(0, kScreenCols), kStatus);
  }

  // F7's question on row 25: true with `text_` set when a text was given.
  bool ask_text() {
    SearchText typed;
    bool given = false;
    {
      screen_.set_current_area({kStatusRow - 1, 1, 1, kScreenCols});  // the box opens on row 25
      Window ask(screen_, text_window(typed));
      auto take = [&](int, int) {
        given = true;
        return Flow::leave;
      };
      run_screen_loop(ask, {.routines = {leave_on_esc, take}});
    }
    if (!given || typed.blank()) return false;
    text_ = typed;
    return true;
  }

  // From the line after the top one (or after the line found last, while
  // it is on the screen), on to the end and round from the first line.
  bool find() {
    const bool found_shown = found_ >= top_ && found_ < top_ + lines();
    long line = 0;
    if (!spool_.find(text_.trimmed(), (found_shown ? found_ : top_) + 1, &line, &error_)) {
      error_ = cannot_read(error_);
      return false;
    }
    found_ = line;
    if (line == 0) {
      not_found_ = true;
      screen_.beep();
    } else {
      move(line);
    }
    return true;
  }

  // The spool's bytes to the printer, as a run of the report from the menu
  // gives them, with the printer prompt on a fault.
  bool print() {
    screen_.set_current_area({1, 1, 1, kScreenCols});  // a prompt opens at the top
    PrintStream out(ctx_);
    if (!spool_.copy([&](std::string_view piece) { out.put(piece); }, &error_)) {
      error_ = cannot_read(error_);
      return false;
    }
    out.finish();
    return true;
  }

  Context& ctx_;
  Screen& screen_;
  std::string name_;
  ReportSpool& spool_;
  std::optional<Window> window_;
  int rows_ = kScreenRows;  ///< the rows it is laid out for
  long top_ = 1;
  long found_ = 0;  ///< the line the last search found; 0: none
  bool not_found_ = false;
  SearchText text_;
  std::vector<std::string> shown_;
  std::string error_;
};

}  // namespace

void view_report(Context& ctx, std::string name, void (*report)(Context&), ViewTiming timing) {
  std::string error;
  std::unique_ptr<SpoolFile> text = ctx.spools.make(&error);
  std::unique_ptr<SpoolFile> pages = text ? ctx.spools.make(&error) : nullptr;
  if (!pages) {
    not_shown(ctx, cannot_keep(error));
    return;
  }
  ReportSpool spool(std::move(text), std::move(pages));
  {
    Progress progress(ctx, name, spool, timing);
    spool.watch([&] { return progress.go_on(); });
    const ReportTo to(ctx, spool);
    report(ctx);
    if (progress.stopped()) return;
  }
  if (spool.failed()) {
    not_shown(ctx, cannot_keep(spool.error()));
    return;
  }
  std::string read_error;
  {
    Viewer viewer(ctx, std::move(name), spool);
    if (viewer.run()) return;
    read_error = viewer.error();
  }
  not_shown(ctx, read_error);
}

const Help& viewer_help() { return kKeys; }
