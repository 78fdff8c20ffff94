#include "update_form/update_form.h"

#include <algorithm>

#include "base/keys.h"
#include "base/text.h"
#include "update_form/lookup.h"
#include "context/context.h"
#include "screen/screen_loop.h"

Text<30> centred(std::string_view text) {
  text = trim_blanks(text);
  if (text.size() > 30) text = text.substr(0, 30);
  const std::size_t free = 30 - text.size();
  const std::size_t left = free - free / 2;
  return Text<30>(std::string(left, ' ') + std::string(text));
}

namespace {

FormField invisible(FieldKind kind, int row, int col, FormField::Role role) {
  return {.field = {.kind = kind, .row = row, .col = col}, .role = role};
}

bool has_field(const FormSpec& spec, bool (*is)(const Format&)) {
  return std::any_of(spec.fields.begin(), spec.fields.end(),
                     [&](const FormField& f) { return edits(f.field) && is(f.field.format); });
}

// The keys every form has; how a number and a date are typed where the form
// has such a field. When deleting, the form waits on its delete pause alone.
Help form_help(const FormSpec& spec, std::int16_t request) {
  if (request == action::remove) {
    return {spec.help.name + ": delete",
            {
                heading("Deleting the record"),
                {"Enter, Ctrl+Enter", "deletes the record shown"},
                {"Esc, Ctrl+Esc", "leaves it as it is"},
                {"Up", "nothing: the form still asks"},
                {"Down, Ins, Del, any other key", "beep: the form still asks"},
            }};
  }
  Help keys{spec.help.name,
            {
                heading("In the form"),
                {"Enter, Down",
                 "takes the field and goes on to the next; after the last one the record is written"},
                {"Up", "takes back the field's changes and goes back a field"},
                {"Esc",
                 "takes back the field's changes; in a field not changed, goes back a field, and from "
                 "the first field leaves the form without writing"},
                {"Ctrl+Enter",
                 "takes the whole form as it stands, checks it from this field on and writes the record"},
                {"Ctrl+Esc", "leaves the form at once; nothing is written"},
                {"PgUp, PgDn", "nothing"},
            }};
  keys.lines.insert(keys.lines.end(), field_editing_help().begin(), field_editing_help().end());
  const bool numbers =
      has_field(spec, [](const Format& f) { return f.numeric() && f.kind != FormatKind::date8; });
  const bool dates = has_field(spec, [](const Format& f) { return f.kind == FormatKind::date8; });
  if (numbers || dates)
    keys.lines.push_back(heading(numbers && dates ? "Numbers and dates" : numbers ? "Numbers" : "Dates"));
  if (numbers) {
    keys.lines.push_back({"a number",
                          "a character typed first replaces the number shown (a movement or editing key "
                          "first edits it instead); digits, \".\" and \"-\"; blank is 0; a text that is no "
                          "number is refused with \"NOT A NUMBER\""});
  }
  if (dates) {
    keys.lines.push_back({"a date",
                          "a character typed first replaces the date shown; m/d/yy, mm/dd/yy or mmddyy, "
                          "with \"/\", \"-\" or \".\" between; blank is no date; a day that is not on "
                          "the calendar is refused with \"NOT A VALID DATE\""});
  }
  Help help = layered(keys, spec.help);
  help.name = keys.name;
  return help;
}

WindowSpec window_spec(Context& ctx, const FormSpec& spec) {
  WindowSpec w = spec.window;
  for (const FormField& f : spec.fields) w.fields.push_back(f.field);
  w.help = form_help(spec, ctx.ACTION);
  // A number or date that does not read back says so on the message line,
  // until the next field is completed.
  w.message_line = [&ctx, line = spec.message_display](Window& window, std::string_view text) {
    ctx.MESSAGE = centred(text);
    window.display_value(line);
  };
  return w;
}

// The number of the form's field with this role (0 for none).
int number_of(const FormSpec& spec, FormField::Role role) {
  for (std::size_t i = 0; i < spec.fields.size(); ++i)
    if (spec.fields[i].role == role) return static_cast<int>(i) + 1;
  return 0;
}

// The number of the last data field the cursor stops in (0 for none).
int last_entry_of(const FormSpec& spec) {
  for (std::size_t i = spec.fields.size(); i > 0; --i) {
    const FormField& f = spec.fields[i - 1];
    if (f.role == FormField::Role::data && f.field.kind != FieldKind::pass_through) return static_cast<int>(i);
  }
  return 0;
}

class FormRun {
 public:
  FormRun(Context& ctx, const FormSpec& spec)
      : ctx_(ctx), spec_(spec), file_(*spec.file), window_(ctx.screen, window_spec(ctx, spec)),
        write_field_(number_of(spec, FormField::Role::write)),
        pause_field_(number_of(spec, FormField::Role::delete_pause)),
        last_entry_(last_entry_of(spec)) {}

  void run();

 private:
  FieldRoutine routine(const FormField& f);
  Flow data_field(int field, const FormField& f);
  Flow duplicate_check(int field, KeyId key);
  Flow lookup(int field, const Lookup& lookup);
  Flow write();
  Flow given_up(int field);
  void show_message();
  void set_message();

  Context& ctx_;
  const FormSpec& spec_;
  KeyedFile& file_;
  Window window_;
  const int write_field_, pause_field_, last_entry_;
  RecordNumber remembered_ = 0;
  /// Where the table had the file when an add began: the duplicate check's
  /// read by key moves it, and a cancelled add puts it back.
  std::optional<KeyedFile::Position> table_place_;
};

void FormRun::run() {
  ctx_.screen.hide_cursor();
  if (ctx_.ACTION == action::add) {
    table_place_ = file_.position();
    if (spec_.propose) spec_.propose(ctx_);
  }
  window_.display_all();
  if (ctx_.ACTION == action::change) remembered_ = file_.pointer();

  ScreenLoop loop{.before_accept = [this] { show_message(); },
                  .after_accept = [this](int) { set_message(); }};
  for (const FormField& f : spec_.fields) loop.routines.push_back(routine(f));
  run_screen_loop(window_, loop);
  // Left without writing an added record.
  if (table_place_ && ctx_.ACTION == action::add) file_.restore(*table_place_);
}

void FormRun::show_message() {
  ctx_.MESSAGE = centred(ctx_.MESSAGE.view());
  window_.display_value(spec_.message_display);
  if (spec_.derive) spec_.derive(ctx_);
  if (spec_.refresh) spec_.refresh(ctx_, window_);
}

void FormRun::set_message() {
  switch (ctx_.ACTION) {
    case action::add: ctx_.MESSAGE = "Record will be Added"; break;
    case action::change: ctx_.MESSAGE = "Record will be Changed"; break;
    case action::remove: ctx_.MESSAGE = "Press Enter to Delete"; break;
    default: break;
  }
}

FieldRoutine FormRun::routine(const FormField& f) {
  switch (f.role) {
    case FormField::Role::first_sentinel:
      return [this](int, int key) {
        if (key == key::Esc) return Flow::leave;
        if (ctx_.ACTION == action::remove) window_.select(pause_field_);
        return Flow::next;
      };
    case FormField::Role::write:
      return [this](int, int) { return write(); };
    case FormField::Role::delete_pause:
      return [this](int, int key) {
        if (key == key::Enter || key == key::CtrlEnter) {
          window_.select(write_field_);
        } else {
          ctx_.screen.beep();
        }
        return Flow::next;
      };
    case FormField::Role::data:
      break;
  }
  return [this, &f](int field, int) { return data_field(field, f); };
}

Flow FormRun::data_field(int field, const FormField& f) {
  const FieldRule& rule = f.rule;
  if (rule.required && f.field.var.blank()) {
    ctx_.screen.beep();
    window_.select(field);
    return Flow::restart;
  }
  if (rule.duplicate_key) {
    Flow flow = duplicate_check(field, *rule.duplicate_key);
    if (flow != Flow::next) return flow;
  }
  if (rule.lookup) return lookup(field, *rule.lookup);
  return Flow::next;
}

Flow FormRun::duplicate_check(int field, KeyId key) {
  // When adding, the record being made is all in the buffer, with values
  // the form shows that nobody typed (the transaction's item proposed): it
  // is kept whole and put back after the read.
  const bool adding = remembered_ == 0;
  const std::string made = adding ? file_.buffer_bytes() : std::string();
  file_.get(key);
  const int read = file_.error_code();
  const bool duplicate = read == 0 && file_.pointer() != remembered_;
  if (adding) file_.set_buffer_bytes(made);
  if (read == file_error::in_use) return given_up(field);
  if (!adding) {
    // Changing: the stored record read back, so that the fields the form
    // does not show keep their stored values; the screen's go over it.
    if (duplicate) file_.clear();
    file_.get(remembered_);
    if (file_.error_code() == file_error::in_use) return given_up(field);
  }
  window_.take_all();
  if (duplicate) {
    ctx_.MESSAGE = "DUPLICATE NOT ALLOWED";
    window_.select(field);
    ctx_.screen.beep();
    return Flow::restart;
  }
  return Flow::next;
}

Flow FormRun::lookup(int field, const Lookup& lookup) {
  lookup.read(ctx_);
  const bool picked = look_up(
      ctx_, window_, lookup.table,
      [&] {
        lookup.take(ctx_);
        window_.display(field);
        // Values the form derives from the looked-up record follow it at
        // once, so that a write in the same Ctrl+Enter range stores the
        // picked record's.
        if (spec_.derive) spec_.derive(ctx_);
        if (spec_.refresh) spec_.refresh(ctx_, window_);
      },
      field - 1);
  // Nothing picked leaves in the field whatever record the table had in its
  // buffer last, which the user did not choose: the rest of a Ctrl+Enter
  // range must not write it, so editing goes back to the field before.
  return picked ? Flow::next : Flow::restart;
}

Flow FormRun::write() {
  if (spec_.before_write) spec_.before_write(ctx_);
  bool written = true;
  switch (ctx_.ACTION) {
    case action::add: file_.add(); break;
    case action::change: file_.put(); break;
    case action::remove: file_.erase(); break;
    default: written = false; break;
  }
  if (written && file_.error_code() == file_error::in_use) {
    return given_up(ctx_.ACTION == action::remove ? pause_field_ : last_entry_);
  }
  if (written && file_.error_code() != 0) ctx_.screen.stop(file_.error());
  ctx_.ACTION = action::none;
  return Flow::leave;
}

// The user gave up waiting for a file that another program holds (the "File
// In Use" box): nothing was read or written, and the form stays as it is,
// back on `field`, saying why, so that the write can be tried again later or
// the form left as always.
Flow FormRun::given_up(int field) {
  window_.take_all();
  ctx_.MESSAGE = file_error_text(file_error::in_use);
  window_.select(field);
  return Flow::restart;
}

}  // namespace

void run_form(Context& ctx, const FormSpec& spec) {
  FormRun run(ctx, spec);
  run.run();
}

FormField first_sentinel(int row, int col) {
  return invisible(FieldKind::pass_through, row, col, FormField::Role::first_sentinel);
}

FormField write_field(int row, int col) {
  return invisible(FieldKind::pass_through, row, col, FormField::Role::write);
}

FormField delete_pause(int row, int col) {
  return invisible(FieldKind::pause, row, col, FormField::Role::delete_pause);
}
