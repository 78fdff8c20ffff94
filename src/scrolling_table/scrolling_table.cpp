#include "scrolling_table/scrolling_table.h"

#include <memory>
#include <string>
#include <vector>

#include "context/context.h"
#include "base/keys.h"
#include "base/text.h"

namespace {

bool locator_key(int code) { return key::printable(code) || code == key::Backspace; }

/// One run of a table: the working values of the run and its routines. The
/// page's rows are the window's list area.
class TableRun : private PageRows {
 public:
  TableRun(Context& ctx, const TableSpec& spec)
      : ctx_(ctx),
        spec_(spec),
        source_(source_of(spec)),
        window_(ctx.screen, window_spec(spec, ctx.ACTION == action::lookup)),
        page_(*source_, ctx.engine, *this) {}

  void run();

 private:
  static WindowSpec window_spec(const TableSpec& spec, bool lookup);
  static std::unique_ptr<TableSource> source_of(const TableSpec& spec);
  /// The table's own keys that are live now.
  std::vector<int> own_keys() const;
  const TableKey* own_key(int code) const;

  bool has_locator() const { return spec_.locator_width > 0; }
  int list_field() const { return has_locator() ? 3 : 2; }

  // Routines; each returns false when the table leaves.
  bool first_sentinel(int key);
  void locator_sentinel(int key);
  bool list_routine(int key);
  bool update_locator(int key);

  /// Call the form with `request`; true when it wrote the record.
  bool call_form(std::int16_t request);

  // The list area, as the page's rows.
  void show(int row) override;
  void blank(int first, int count) override;
  void scroll(int n) override;

  Context& ctx_;
  const TableSpec& spec_;
  std::unique_ptr<TableSource> source_;
  Window window_;
  TablePage page_;

  std::int16_t saved_action_ = 0;
  int locator_length_ = 0;
};

// The keys of every table; a look-up's Enter and Esc, and a locator's
// typing, where the table has them.
Help table_help(const TableSpec& spec, bool lookup) {
  Help keys{spec.help.name,
            {
                heading("In the table"),
                {"Up, Down", "move the bar a row; past the first or the last row the list scrolls a line"},
                {"Left, Right, Tab, Shift+Tab", "as Up and Down, within the page"},
                {"Home, End", "to the first or the last row of the page"},
                {"PgUp, PgDn", "the page before or after"},
                {"Ctrl+PgUp, Ctrl+PgDn", "the first or the last page"},
                {"Ins", "adds a record: its form opens"},
                {"Enter", "changes the highlighted record in its form"},
                {"Del", "deletes the highlighted record; its form asks for Enter first"},
                {"Esc", "leaves the table"},
                {"Ctrl+Enter", "as Enter"},
                {"Ctrl+Esc", "leaves the table at once"},
                {"a character, Backspace", "nothing"},
            }};
  if (spec.locator_width > 0) {
    keys.lines.back() = {"a character", "is typed into the box at the top left (up to " +
                                            std::to_string(spec.locator_width) +
                                            "): the bar goes to the first record at or after it"};
    keys.lines.push_back({"Backspace", "takes back the last character typed, and finds again"});
  }
  if (spec.read_only) {
    for (HelpLine& l : keys.lines) {
      if (l.keys == "Ins" || l.keys == "Enter" || l.keys == "Del" || l.keys == "Ctrl+Enter") l.does = "nothing";
    }
  }
  for (const TableKey& k : spec.keys) {
    if (!k.help.keys.empty() && (!lookup || k.in_lookup)) keys.lines.push_back(k.help);
  }
  if (lookup) {
    keys.name += ": pick one";
    for (HelpLine& l : keys.lines) {
      if (l.keys == "Enter") l.does = "picks the highlighted record";
      if (l.keys == "Esc") l.does = "leaves the table without picking";
      if (l.keys == "Ctrl+Enter") l.does = "changes the highlighted record in its form; it picks nothing";
      if (l.keys == "Ctrl+Esc") l.does = "leaves the table at once, without picking";
    }
  }
  Help help = layered(keys, spec.help);
  help.name = keys.name;
  return help;
}

WindowSpec TableRun::window_spec(const TableSpec& spec, bool lookup) {
  WindowSpec w = spec.window;
  w.help = table_help(spec, lookup);
  w.fields.push_back({.kind = FieldKind::pass_through, .row = spec.sentinel_row, .col = spec.sentinel_col});
  if (spec.locator_width > 0) {
    w.fields.push_back({.kind = FieldKind::pass_through, .row = spec.sentinel_row, .col = spec.sentinel_col});
  }
  w.fields.push_back({.kind = FieldKind::list,
                      .row = spec.list_row,
                      .col = spec.list_col,
                      .rows = kPageSize,
                      .width = spec.list_width});
  return w;
}

std::unique_ptr<TableSource> TableRun::source_of(const TableSpec& spec) {
  if (spec.then_file) return std::make_unique<TwoFiles>(*spec.file, spec.key, *spec.then_file, spec.then_key);
  return std::make_unique<KeyOrder>(*spec.file, spec.key);
}

std::vector<int> TableRun::own_keys() const {
  std::vector<int> codes;
  for (const TableKey& k : spec_.keys) {
    if (saved_action_ != action::lookup || k.in_lookup) codes.push_back(k.code);
  }
  return codes;
}

const TableKey* TableRun::own_key(int code) const {
  for (const TableKey& k : spec_.keys) {
    if (k.code == code && (saved_action_ != action::lookup || k.in_lookup)) return &k;
  }
  return nullptr;
}

void TableRun::run() {
  Screen& screen = ctx_.screen;
  saved_action_ = ctx_.ACTION;
  screen.hide_cursor();

  if (ctx_.ACTION == action::lookup) {
    page_.open_at_value();
  } else {
    page_.open_first();
  }

  for (;;) {
    page_.start_cycle();
    ctx_.ACTION = saved_action_;  // undo what a form left in it
    if (!spec_.read_only && spec_.file->records() == 0) {
      spec_.file->clear();
      ctx_.ACTION = action::add;
      spec_.form(ctx_);
      if (spec_.file->records() == 0) return;  // ACTION as the form left it
      page_.open_on_first_record();
      // The cycle starts again, so the first key on the new record already
      // sees the call's request: to a look-up caller the 0 the form left
      // would mean "picked".
      continue;
    }

    window_.set_bar_row(page_.bar_row());
    const int field = window_.accept_with_exits(own_keys());
    const int key = screen.last_key();
    if (field == list_field()) page_.set_bar_row(window_.bar_row());
    if (key == key::CtrlEsc) return;

    if (field == 1) {
      if (!first_sentinel(key)) return;
    } else if (has_locator() && field == 2) {
      locator_sentinel(key);
    } else if (field == list_field()) {
      if (!list_routine(key)) return;
    }
  }
}

bool TableRun::first_sentinel(int key) { return key != key::Esc; }

void TableRun::locator_sentinel(int key) {
  if (key == key::Esc) {
    window_.write(spec_.locator_row, spec_.locator_col, std::string(spec_.locator_width, ' '));
    ctx_.screen.hide_cursor();
    window_.select(1);
  } else {
    locator_length_ = 0;
    window_.show_cursor(spec_.locator_row, spec_.locator_col);
  }
}

/// The locator part of the list routine. False when the rest of the routine
/// (the locate) is put off because the key was typing and more typing is
/// already waiting.
bool TableRun::update_locator(int key) {
  const int width = spec_.locator_width;
  std::string text = window_.text(spec_.locator_row, spec_.locator_col, width);
  if (key::printable(key)) {
    if (locator_length_ < width) {
      text = text.substr(0, locator_length_) + static_cast<char>(key);
      ++locator_length_;
    }
  } else if (key == key::Backspace) {
    if (locator_length_ > 0) {
      --locator_length_;
      text = text.substr(0, locator_length_);
    }
  } else {
    locator_length_ = 0;
    text.clear();
  }
  text.resize(width, ' ');
  window_.write(spec_.locator_row, spec_.locator_col, text);
  window_.show_cursor(spec_.locator_row, spec_.locator_col + locator_length_);

  spec_.locator_target(ctx_, trim_right(text));

  // Typing with more typing behind it waits for the last key to locate; any
  // other key does what it does at once, whatever follows it.
  if (!locator_key(key)) return true;
  if (locator_key(ctx_.screen.peek_key())) return false;
  if (locator_length_ > 0) page_.locate();
  return true;
}

bool TableRun::list_routine(int key) {
  if (has_locator() && !update_locator(key)) return true;

  if (const TableKey* own = own_key(key)) {
    if (page_.rows_in_use() > 0) {
      page_.read_bar_record();
      own->action(ctx_);
      page_.back_to_last_row();
    } else {
      own->action(ctx_);
    }
    return true;
  }
  if (spec_.read_only && (key == key::Ins || key == key::Enter || key == key::CtrlEnter || key == key::Del)) {
    return true;
  }

  switch (key) {
    case key::Ins:
      spec_.file->clear();
      if (call_form(action::add)) page_.fill_around_current();
      break;
    case key::Enter:
    case key::CtrlEnter:
      page_.read_bar_record();
      if (ctx_.ACTION == action::lookup && key == key::Enter) {
        ctx_.ACTION = action::none;
        return false;
      }
      if (call_form(action::change)) {
        page_.fill_around_current();
      } else {
        page_.back_to_last_row();
      }
      break;
    case key::Del:
      page_.read_bar_record();
      if (call_form(action::remove)) {
        page_.fill_after_delete();
      } else {
        page_.back_to_last_row();
      }
      break;
    case key::Down:
      page_.line_down();
      break;
    case key::PgDn:
      page_.page_down();
      break;
    case key::CtrlPgDn:
      page_.last_page();
      break;
    case key::Up:
      page_.line_up();
      break;
    case key::PgUp:
      page_.page_up();
      break;
    case key::CtrlPgUp:
      page_.first_page();
      break;
    default:
      break;
  }
  return true;
}

bool TableRun::call_form(std::int16_t request) {
  // The form opens just below the bar: the list field left the bar as the
  // current area when it completed.
  ctx_.ACTION = request;
  spec_.form(ctx_);
  return ctx_.ACTION == action::none;
}

void TableRun::show(int row) {
  const int window_row = spec_.list_row + row - 1;
  // The two files' rows have columns of their own: a row of one leaves
  // nothing of the other's behind.
  if (spec_.then_file) window_.blank(window_row, spec_.list_col, 1, spec_.list_width);
  for (const TableColumn& c : source_->part() == 0 ? spec_.columns : spec_.then_columns) {
    window_.write(window_row, c.col, format_field(c.var, c.format));
  }
}

void TableRun::blank(int first, int count) {
  window_.blank(spec_.list_row + first - 1, spec_.list_col, count, spec_.list_width);
}

void TableRun::scroll(int n) { window_.scroll(spec_.list_row, spec_.list_col, kPageSize, spec_.list_width, n); }

}  // namespace

void run_table(Context& ctx, const TableSpec& spec) {
  TableRun run(ctx, spec);
  run.run();
}
