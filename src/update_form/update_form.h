#pragma once
/// The update form: adds, changes or deletes one record of one file, called
/// by that file's table with ACTION 1, 2 or 3, and hands back ACTION = 0 when
/// it wrote the record (ACTION unchanged when the user left without writing).
///
/// A concrete form is a `FormSpec`: its window, the message line, and its
/// fields in the order of their numbers, written as the form's table of
/// fields: the first sentinel, the data fields each with its rule
/// (required, the duplicate check on the file's unique key, the look-up of
/// a related record), the write field and the delete pause. `run_form`
/// carries the behaviour once.
///
/// Rules the run keeps:
///  - Exactly one file operation writes: add, rewrite or delete, in the write
///    field; nothing reaches the file when the user leaves any other way.
///  - A cancelled form leaves the file positioned where the table had it: a
///    change or delete ends on the record being changed (the duplicate check
///    reads it again last), and a cancelled add puts back the table's place,
///    which the duplicate check's read by key moved.
///  - A failed write shows the stop box with the error; Esc ends the
///    program, Enter goes on as if the write had been done.
///  - A file that another program holds, given up at the "File In Use" box,
///    writes nothing and leaves the form as it was, every typed value kept:
///    the message line says "FILE IN USE BY ANOTHER PROGRAM" and editing
///    goes back to the last data field (the delete pause when deleting), or
///    to the key field when the duplicate check could not read.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/keyed_file.h"
#include "base/text.h"
#include "screen/window.h"

struct Context;

/// A pass-through field that lets the user pick a related record from that
/// file's table.
struct Lookup {
  /// Copy the form's value into the looked-up file's key and read that file
  /// by key (an exact read, which may find nothing).
  std::function<void(Context&)> read;
  /// The table, called with ACTION = 4.
  std::function<void(Context&)> table;
  /// Copy the looked-up record's value from its buffer into the form's
  /// variable (done whatever the table returned).
  std::function<void(Context&)> take;
};

/// What a data field's routine does, in this order.
struct FieldRule {
  /// A blank text, or a zero number or date, beeps and goes back to it.
  bool required = false;
  /// The field completes this unique key: a value another record holds is
  /// refused with "DUPLICATE NOT ALLOWED".
  std::optional<KeyId> duplicate_key = std::nullopt;
  /// A pass-through that opens the table; when nothing is picked, editing
  /// goes back to the field before it, and the rest of a Ctrl+Enter range
  /// is dropped (nothing is written with a record the user did not pick).
  std::optional<Lookup> lookup = std::nullopt;
};

/// One field of a form: the window field and what its routine does.
struct FormField {
  enum class Role {
    data,            ///< a data field, by its rule
    first_sentinel,  ///< leaves on Esc; in delete mode, on to the delete pause
    write,           ///< adds, rewrites or deletes the record, and leaves
    delete_pause,    ///< Enter or Ctrl+Enter deletes; other keys beep
  };
  FieldSpec field;
  FieldRule rule = {};
  Role role = Role::data;
};

/// The invisible fields every form has around its data fields, where they
/// lie in the window.
FormField first_sentinel(int row, int col);
FormField write_field(int row, int col);
FormField delete_pause(int row, int col);

struct FormSpec {
  KeyedFile* file = nullptr;
  /// Size, colours, drawing items and display-only fields; its fields are
  /// those of `fields`.
  WindowSpec window;
  /// Index in window.displays of the message line (30 characters, MESSAGE).
  int message_display = 0;
  /// Every field, in the order of its number: field 1 the first sentinel,
  /// then the data fields, then the write field and the delete pause.
  std::vector<FormField> fields;
  /// When adding: fill in proposed values before the fields are first shown.
  std::function<void(Context&)> propose;
  /// The values the record takes from the records its look-ups read (an
  /// item's unit from its group): run before every refresh, and by
  /// whatever else checks a record as the form does (the import).
  std::function<void(Context&)> derive;
  /// At the top of every pass of the loop: refresh display-only fields.
  std::function<void(Context&, Window&)> refresh;
  /// In the write field, before the file operation.
  std::function<void(Context&)> before_write;
  /// What F1 shows: the form's name and its own lines (what each field
  /// takes), over the keys every form has. A form that deletes shows only
  /// the keys of its delete pause.
  Help help;
};

void run_form(Context& ctx, const FormSpec& spec);

/// `text` without leading and trailing blanks, centred in 30 positions; an
/// odd blank goes on the left.
Text<30> centred(std::string_view text);
