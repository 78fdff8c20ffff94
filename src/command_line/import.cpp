// import: rows of CSV added to one data file, all of them or none.
//
// The file's columns are found by the header row's names, in any order; a
// column that names no field, or a field named twice, refuses the file, and
// so does a missing column the rows cannot do without. Each row is checked
// as the file's form checks what is typed into it: the form's table of
// fields gives the rules (required fields, capitals, left-justified texts,
// the duplicate check on the unique key) and its look-up the related record
// the row must name, whose values the record takes as the form has it take
// them (the form's `derive`). All rows go into one batch, committed only
// when every row has passed; a refused row is not added, and every one is
// said on standard error with its line, the field and why.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "command_line/commands.h"
#include "command_line/csv.h"
#include "command_line/fields.h"
#include "command_line/session.h"
#include "base/program_end.h"
#include "data/held_adds.h"
#include "platform/directory_lock.h"
#include "tables_and_forms/tranupd.h"
#include "tables_and_forms/updgrps.h"
#include "tables_and_forms/updmast.h"

namespace {

/// One file that rows can be imported into.
struct Importable {
  std::string_view name;
  KeyedFile& (*file)(Context&);
  void* (*buffer)(Context&);
  FormSpec (*form)(Context&);
  /// The columns no row can do without.
  std::vector<std::string_view> required_columns;
  /// Before the form's look-up reads the related record: what of the row
  /// names it beyond the form's own field (a transaction names its item by
  /// number and description).
  void (*before_lookup)(Context&);
  /// The field a failed look-up is said of, and why.
  std::string_view lookup_field, lookup_refusal;
  /// The related file the look-up reads, and its record buffer.
  KeyedFile& (*related)(Context&);
  void* (*related_buffer)(Context&);
  /// The row's fields the look-up finds the related record by.
  std::vector<std::string_view> lookup_fields;
};

const std::vector<Importable>& importable_files() {
  static const std::vector<Importable> files = {
      {"groups", [](Context& c) -> KeyedFile& { return c.QVGROUP; }, [](Context& c) -> void* { return &c.QVG; },
       group_form, {"DESC"}, nullptr, "", "", nullptr, nullptr, {}},
      {"items", [](Context& c) -> KeyedFile& { return c.QVMASTER; }, [](Context& c) -> void* { return &c.QVM; },
       cost_item_form, {"NUM", "DESC", "GRP"}, nullptr, "GRP", "no group of this description",
       [](Context& c) -> KeyedFile& { return c.QVGROUP; }, [](Context& c) -> void* { return &c.QVG; }, {"GRP"}},
      {"transactions", [](Context& c) -> KeyedFile& { return c.QVTRANS; }, [](Context& c) -> void* { return &c.QVT; },
       transaction_form, {"DAT", "REF", "ITMNO", "ITMDSC"},
       [](Context& c) { c.QVM.DESC = c.QVT.ITMDSC; }, "ITMNO", "no cost item of this number and description",
       [](Context& c) -> KeyedFile& { return c.QVMASTER; }, [](Context& c) -> void* { return &c.QVM; },
       {"ITMNO", "ITMDSC"}},
  };
  return files;
}

// The address a field reference points at.
const void* address_of(const FieldRef& ref) {
  return std::visit(
      [](auto v) -> const void* {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, FieldRef::TextSpan>) {
          return v.data;
        } else if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else {
          return v;
        }
      },
      ref.value());
}

// A data field of the form, by the record field it edits.
struct FormRule {
  const FieldDesc* field = nullptr;
  const FormField* form_field = nullptr;
};

class Import {
 public:
  Import(Session& s, const Importable& what, const CommandEnv& env, const std::string& csv_name)
      : s_(s), ctx_(s.ctx), what_(what), env_(env), csv_name_(csv_name), file_(what.file(ctx_)),
        layout_(file_.layout()), buffer_(what.buffer(ctx_)), form_(what.form(ctx_)),
        held_(file_, [this](long line) { refused_as_duplicate(line); }) {
    for (const FormField& f : form_.fields) {
      if (f.role != FormField::Role::data) continue;
      const auto* at = static_cast<const char*>(address_of(f.field.var));
      for (const FieldDesc& d : layout_.fields)
        if (at == static_cast<const char*>(buffer_) + d.offset) rules_.push_back({&d, &f});
    }
    for (const FormRule& rule : rules_)
      if (rule.form_field->rule.duplicate_key) duplicate_name_ = rule.field->name;
    for (std::string_view name : what.lookup_fields) lookup_by_.push_back(field_named(layout_, name));
    unit_ = field_named(layout_, "UNIT");
  }

  /// The header row: false (and said why) when it refuses the file.
  bool header(const CsvRecord& r);
  /// One row: true when it passed (a unique key may still refuse it when it
  /// is written: it is then said, and counted, as refused).
  bool row(const CsvRecord& r);
  /// The first entry number a transaction without one may take.
  void start_entries();
  /// Adds the rows still held back; after it `refused` counts every row.
  void finish() { write_held(); }

  long refused = 0, added = 0;

 private:
  // A refusal is said after those of the rows before it: the rows held
  // back are written first.
  void refuse(long line, std::string_view field, const std::string& why) {
    write_held();
    say(line, field, why);
  }
  void say(long line, std::string_view field, const std::string& why) {
    std::fprintf(env_.err, "quorvesta import: %s line %ld: %.*s: %s\n", csv_name_.c_str(), line,
                 static_cast<int>(field.size()),
                 field.data(), why.c_str());
  }
  void write_held() {
    if (!held_.write()) failed();
  }
  [[noreturn]] void failed() {
    throw ProgramEnd{exit_status::refused, std::string(file_.name()) + ": " + std::string(file_.error())};
  }
  void refused_as_duplicate(long line) {
    say(line, duplicate_name_, "DUPLICATE NOT ALLOWED: a record of this key is on file or in an earlier row");
    ++refused;
    --added;
  }
  const FormRule* rule_of(const FieldDesc* f) const {
    for (const FormRule& r : rules_)
      if (r.field == f) return &r;
    return nullptr;
  }
  bool blank(const FieldDesc& f) const {
    const char* at = static_cast<const char*>(buffer_) + f.offset;
    switch (f.type) {
      case FieldType::text: return all_blank({at, f.width});
      case FieldType::int16: return *reinterpret_cast<const std::int16_t*>(at) == 0;
      case FieldType::int32: return *reinterpret_cast<const std::int32_t*>(at) == 0;
      case FieldType::date: return *reinterpret_cast<const Date*>(at) == 0;
      case FieldType::real: return *reinterpret_cast<const double*>(at) == 0;
    }
    return true;
  }

  Session& s_;
  Context& ctx_;
  const Importable& what_;
  const CommandEnv& env_;
  std::string csv_name_;
  KeyedFile& file_;
  const Layout& layout_;
  void* buffer_;
  FormSpec form_;
  std::vector<FormRule> rules_;
  /// The field that completes the unique key.
  std::string_view duplicate_name_;
  /// The rows passed, added many to a statement.
  HeldAdds held_;
  std::vector<const FieldDesc*> columns_;  ///< by place in the row
  std::int32_t next_entry_ = 1;
  /// The row's fields the look-up finds the related record by, and its unit.
  std::vector<const FieldDesc*> lookup_by_;
  const FieldDesc* unit_ = nullptr;
  /// The related records looked up lately, as their buffers held them: a
  /// slot for each of kRemembered values of what the rows name them by,
  /// chosen by its hash, the later look-up taking the slot. Nothing changes
  /// the related file during the import, so a look-up made once stands, and
  /// memory stays the same for any file.
  struct LookedUp {
    std::string by;      ///< empty: the slot holds nothing
    bool found = false;
    std::string record;  ///< the related buffer's bytes, when found
  };
  static constexpr std::size_t kRemembered = 4096;
  std::vector<LookedUp> looked_up_ = std::vector<LookedUp>(kRemembered);
  std::string by_;
  /// Reads the related record as the form's look-up does, or as it was
  /// read before; false when there is none.
  bool look_up(const Lookup& lookup);
};

bool Import::look_up(const Lookup& lookup) {
  by_.clear();
  for (const FieldDesc* f : lookup_by_) by_.append(static_cast<const char*>(buffer_) + f->offset, f->width);
  KeyedFile& related = what_.related(ctx_);
  void* record = what_.related_buffer(ctx_);
  const std::size_t size = related.layout().record_size;
  LookedUp& slot = looked_up_[std::hash<std::string>{}(by_) % kRemembered];
  if (slot.by == by_) {
    if (slot.found) std::memcpy(record, slot.record.data(), size);
    return slot.found;
  }
  if (what_.before_lookup) what_.before_lookup(ctx_);
  lookup.read(ctx_);
  if (related.error_code() != 0 && related.error_code() != file_error::not_found) {
    throw ProgramEnd{exit_status::refused, std::string(related.name()) + ": " + std::string(related.error())};
  }
  slot.by = by_;
  slot.found = related.error_code() == 0;
  if (slot.found) slot.record.assign(static_cast<const char*>(record), size);
  return slot.found;
}

bool Import::header(const CsvRecord& r) {
  for (const std::string& name : r.fields) {
    const FieldDesc* f = field_named(layout_, name);
    if (!f) {
      std::fprintf(env_.err, "quorvesta import: %s line %ld: no field '%s' in %.*s; the file is not imported\n",
                   csv_name_.c_str(), r.line, name.c_str(), static_cast<int>(what_.name.size()), what_.name.data());
      return false;
    }
    for (const FieldDesc* c : columns_) {
      if (c == f) {
        std::fprintf(env_.err, "quorvesta import: %s line %ld: the column '%s' is there twice; the file is not imported\n",
                     csv_name_.c_str(), r.line, name.c_str());
        return false;
      }
    }
    columns_.push_back(f);
  }
  for (std::string_view needed : what_.required_columns) {
    bool found = false;
    for (const FieldDesc* c : columns_) found = found || c->name == needed;
    if (!found) {
      std::fprintf(env_.err, "quorvesta import: %s: no column '%.*s', which every row needs; the file is not imported\n",
                   csv_name_.c_str(), static_cast<int>(needed.size()), needed.data());
      return false;
    }
  }
  return true;
}

void Import::start_entries() {
  if (&file_ != &ctx_.QVTRANS) return;
  file_.set(QVT::QVTRN);
  file_.previous();
  if (file_.error_code() == 0 && ctx_.QVT.NTRY > 0) next_entry_ = ctx_.QVT.NTRY + 1;
}

bool Import::row(const CsvRecord& r) {
  bool ok = true;
  file_.clear();
  if (r.fields.size() != columns_.size()) {
    refuse(r.line, "", "has " + std::to_string(r.fields.size()) + " fields where the header has " +
                           std::to_string(columns_.size()));
    ++refused;
    return false;
  }
  // The values as typed, each into its field as the form's field takes it.
  std::optional<std::size_t> unit_given;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const FieldDesc& f = *columns_[i];
    std::string why;
    std::string text = r.fields[i];
    if (const FormRule* rule = rule_of(&f)) {
      if (rule->form_field->field.upper) text = to_upper(text);
      if (rule->form_field->field.left_justify) text = left_justified(text);
    }
    if (!read_field_text(f, text, buffer_, &why)) {
      refuse(r.line, f.name, "'" + r.fields[i] + "' " + why);
      ok = false;
    }
    if (f.name == "UNIT" && !trim_blanks(text).empty()) unit_given = i;
  }
  if (!ok) {
    ++refused;
    return false;
  }
  // A transaction without an entry number takes the next free one.
  bool entry_refused = false;
  if (&file_ == &ctx_.QVTRANS && ctx_.QVT.NTRY == 0) {
    if (next_entry_ > std::numeric_limits<std::int16_t>::max()) {
      refuse(r.line, "NTRY", "no entry number is free above the last one");
      ok = false;
      entry_refused = true;
    } else {
      ctx_.QVT.NTRY = static_cast<std::int16_t>(next_entry_);
    }
  }
  // The form's rules, field by field in the form's order.
  for (const FormField& ff : form_.fields) {
    if (ff.role != FormField::Role::data) continue;
    const FieldDesc* f = nullptr;
    for (const FormRule& rule : rules_)
      if (rule.form_field == &ff) f = rule.field;
    if (ff.rule.required && f && blank(*f) && !(entry_refused && f->name == "NTRY")) {
      refuse(r.line, f->name, "is required");
      ok = false;
    }
    if (ff.rule.lookup) {
      if (!look_up(*ff.rule.lookup)) {
        refuse(r.line, what_.lookup_field, std::string(what_.lookup_refusal));
        ok = false;
      } else {
        // The record keeps a unit given in the row, its own copy as the
        // export wrote it; an empty one is the related record's.
        std::string given_unit;
        if (unit_given) given_unit.assign(static_cast<const char*>(buffer_) + unit_->offset, unit_->width);
        ff.rule.lookup->take(ctx_);
        if (form_.derive) form_.derive(ctx_);
        if (unit_given) std::memcpy(static_cast<char*>(buffer_) + unit_->offset, given_unit.data(), unit_->width);
      }
    }
  }
  if (!ok) {
    ++refused;
    return false;
  }
  // A row that a unique key refuses is said when it is written.
  if (&file_ == &ctx_.QVTRANS && ctx_.QVT.NTRY >= next_entry_) next_entry_ = ctx_.QVT.NTRY + 1;
  ++added;
  if (!held_.add(r.line)) failed();
  return true;
}

}  // namespace

int import_command(const Args& args, const CommandEnv& env) {
  const char* me = "import";
  std::string file_name, csv_name;
  bool dry_run = false;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(command_help(me), stdout);
      return exit_status::ok;
    } else if (a == "--dry-run" || a == "-n") {
      dry_run = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return usage(env, me, "unknown option '" + a + "'");
    } else if (file_name.empty()) {
      file_name = a;
    } else if (csv_name.empty()) {
      csv_name = a;
    } else {
      return usage(env, me, "one CSV file at a time ('" + a + "')");
    }
  }
  const Importable* what = nullptr;
  for (const Importable& i : importable_files())
    if (i.name == file_name) what = &i;
  if (file_name.empty()) return usage(env, me, "which file? (groups, items, transactions)");
  if (!what) return usage(env, me, "no file '" + file_name + "' to import into (groups, items, transactions)");
  if (csv_name.empty()) return usage(env, me, "which CSV file? ('-' for standard input)");

  const int fd = csv_name == "-" ? STDIN_FILENO : ::open(csv_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return say(env, me, csv_name + ": " + std::strerror(errno), exit_status::refused);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};

  // The lock outlives the files: it goes only once they are closed.
  DirectoryLock lock;
  NoPrinter printer;
  Session s(env.data_dir, *env.clock, printer);
  std::string error;
  try {
    if (!s.open_to_write(lock, &error)) return say(env, me, error, exit_status::refused);
    Import run(s, *what, env, csv_name);
    WriteBatch batch(s.engine);
    if (!batch.held()) return say(env, me, "the files could not be locked for the import", exit_status::refused);
    run.start_entries();
    bool header_ok = true, seen_header = false;
    CsvReader reader;
    const bool read = reader.read(
        fd,
        [&](const CsvRecord& r) {
          if (!seen_header) {
            seen_header = true;
            header_ok = run.header(r);
            return header_ok;
          }
          run.row(r);
          return true;
        },
        &error);
    if (!read) return say(env, me, csv_name + ": " + error + "; the file is not imported", exit_status::refused);
    if (!header_ok) return exit_status::refused;
    if (!seen_header) return say(env, me, csv_name + ": no header row; the file is not imported", exit_status::refused);
    run.finish();
    if (run.refused > 0) {
      return say(env, me,
                 std::to_string(run.refused) + (run.refused == 1 ? " row" : " rows") + " refused; nothing imported",
                 exit_status::rows_refused);
    }
    if (dry_run) {
      std::fprintf(env.err, "quorvesta import: %ld %s would be imported into %.*s (a dry run: nothing written)\n",
                   run.added, run.added == 1 ? "row" : "rows", static_cast<int>(what->name.size()), what->name.data());
      return exit_status::ok;
    }
    if (!batch.commit()) return say(env, me, "the import could not be committed; nothing imported", exit_status::disk_failure);
    std::fprintf(env.err, "quorvesta import: %ld %s imported into %.*s\n", run.added, run.added == 1 ? "row" : "rows",
                 static_cast<int>(what->name.size()), what->name.data());
  } catch (const ProgramEnd& end) {
    return say(env, me, end.message + "; nothing imported", end.status);
  }
  return exit_status::ok;
}
