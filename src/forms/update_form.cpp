/*
 * Runs a form for adding, changing or deleting one record, driven by a FormSpec and by ACTION in
 * the context. Each turn of the loop in run accepts a field, then passes it to routine, which
 * picks the step for that field: a rule's checks, the pause or the write. The Flow that comes back
 * decides whether the loop goes on. The window's last two fields must be the write field and the
 * pause field, in that order.
 */
#include "forms/update_form.h"

#include "frame/context.h"
#include "base/keys.h"

Text<30> centred(std::string_view text) {
  text = trim_blanks(text);
  if (text.size() > 30) text = text.substr(0, 30);
  const std::size_t free = 30 - text.size();
  // An odd blank goes to the left: 5 characters leave 25 free, 13 before the text and 12 after.
  const std::size_t left = free - free / 2;
  return Text<30>(std::string(left, ' ') + std::string(text));
}

namespace {

// next lets a Ctrl+Enter range go on, restart ends the range and waits for input again, and leave
// closes the form.
enum class Flow { next, restart, leave };

class FormRun {
 public:
  FormRun(Context& ctx, const FormSpec& spec)
      : ctx_(ctx), spec_(spec), file_(*spec.file), window_(ctx.screen, spec.window),
        last_(static_cast<int>(spec.window.fields.size())) {}

  void run();

 private:
  int write_field() const { return last_ - 1; }
  int pause_field() const { return last_; }

  Flow routine(int field, int key);
  Flow data_field(int field, const FieldRule& rule);
  Flow duplicate_check(int field, KeyId key);
  Flow lookup(int field, const Lookup& lookup);
  Flow write();

  Context& ctx_;
  const FormSpec& spec_;
  KeyedFile& file_;
  Window window_;
  const int last_;
  // The record being changed, or 0 when the form has none to read back, as in an add.
  RecordNumber remembered_ = 0;
  /// Where the table had the file when an add began: the duplicate check's
  /// read by key moves it, and a cancelled add puts it back.
  std::optional<KeyedFile::Position> table_place_;
};

void FormRun::run() {
  Screen& screen = ctx_.screen;
  screen.hide_cursor();
  if (ctx_.ACTION == action::add) {
    table_place_ = file_.position();
    if (spec_.propose) spec_.propose(ctx_);
  }
  window_.display_all();
  if (ctx_.ACTION == action::change) remembered_ = file_.pointer();

  for (;;) {
    ctx_.MESSAGE = centred(ctx_.MESSAGE.view());
    window_.display_value(spec_.message_display);
    if (spec_.refresh) spec_.refresh(ctx_, window_);

    const int field = window_.accept_with_exits();
    const int key = screen.last_key();
    if (key == key::CtrlEsc) break;

    // Set before the routines run, so that a message of theirs, such as the duplicate refusal,
    // replaces it.
    switch (ctx_.ACTION) {
      case action::add: ctx_.MESSAGE = "Record will be Added"; break;
      case action::change: ctx_.MESSAGE = "Record will be Changed"; break;
      case action::remove: ctx_.MESSAGE = "Press Enter to Delete"; break;
      default: break;
    }

    int range_end = field;
    if (key == key::CtrlEnter) {
      window_.take_all();
      // With 8 fields and Ctrl+Enter on field 3, the routines of 3 to 6 run and then 7 writes.
      // Writing returns leave, so the pause field 8 is not reached.
      range_end = last_;
    }
    Flow flow = Flow::next;
    for (int f = field; f <= range_end && flow == Flow::next; ++f) flow = routine(f, key);
    if (flow == Flow::leave) break;
  }
  // Left without writing an added record.
  if (table_place_ && ctx_.ACTION == action::add) file_.restore(*table_place_);
}

Flow FormRun::routine(int field, int key) {
  if (field == 1) {
    if (key == key::Esc) return Flow::leave;
    if (ctx_.ACTION == action::remove) window_.select(pause_field());
    return Flow::next;
  }
  if (field == write_field()) return write();
  if (field == pause_field()) {
    if (key == key::Enter || key == key::CtrlEnter) {
      window_.select(write_field());
    } else {
      ctx_.screen.beep();
    }
    return Flow::next;
  }
  auto rule = spec_.rules.find(field);
  if (rule == spec_.rules.end()) return Flow::next;
  return data_field(field, rule->second);
}

Flow FormRun::data_field(int field, const FieldRule& rule) {
  if (rule.required && spec_.window.fields[field - 1].var.blank()) {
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
  file_.get(key);
  // Finding the remembered record itself is no duplicate, so a change may keep its key. In an add
  // remembered_ is 0, and a record found under the key is refused.
  if (file_.error_code() == 0 && file_.pointer() != remembered_) {
    file_.clear();
    // When adding there is no record to read back: the buffer stays clear.
    if (remembered_ != 0) file_.get(remembered_);
    window_.take_all();
    ctx_.MESSAGE = "DUPLICATE NOT ALLOWED";
    window_.select(field);
    ctx_.screen.beep();
    return Flow::restart;
  }
  // The read by key moved the file off the record being changed. It is read back before the
  // window's values are taken, as the read would otherwise overwrite them.
  if (remembered_ != 0) file_.get(remembered_);
  window_.take_all();
  return Flow::next;
}

Flow FormRun::lookup(int field, const Lookup& lookup) {
  lookup.read(ctx_);
  const std::int16_t saved = ctx_.ACTION;
  ctx_.ACTION = action::lookup;
  lookup.table(ctx_);
  lookup.take(ctx_);
  window_.display(field);
  // Values the form derives from the looked-up record follow it at once, so
  // that a write in the same Ctrl+Enter range stores the picked record's.
  if (spec_.refresh) spec_.refresh(ctx_, window_);
  if (ctx_.ACTION != action::none) window_.select(field - 1);
  // The write and the messages choose by ACTION, so the form's own value has to return; left at
  // none, write would store nothing.
  ctx_.ACTION = saved;
  return Flow::next;
}

Flow FormRun::write() {
  if (spec_.before_write) spec_.before_write(ctx_);
  bool written = true;
  switch (ctx_.ACTION) {
    case action::add: file_.add(); break;
    case action::change: file_.put(); break;
    case action::remove: file_.erase(); break;
    // Without a write, an error code left by an earlier read must not be taken for a failed one.
    default: written = false; break;
  }
  if (written && file_.error_code() != 0) ctx_.screen.stop(file_.error());
  // Tells run that the add was not cancelled, so the table's old place is not restored.
  ctx_.ACTION = action::none;
  return Flow::leave;
}

}  // namespace

void run_form(Context& ctx, const FormSpec& spec) {
  FormRun run(ctx, spec);
  run.run();
}
