// The keyed file's writes: adding, rewriting and deleting the record in the
// buffer, and number fields zeroed in every record. Each is committed and
// durable before it returns, unless it runs in a batch (engine.cpp,
// invariants 2 and 3), and each first ends a run's read transaction, so that
// it commits on its own.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/file_format.h"
#include "data/keyed_file_impl.h"
#include "data/row_codec.h"
#include "data/sqlite_util.h"

// Binds the stored keys of the kind chosen, key k at parameter first + k,
// for record number `n`; `values` holds them until the statement has run.
void KeyedFile::Impl::bind_keys(sqlite3_stmt* s, int first, RecordNumber n, Keys which,
                                std::vector<std::string>& values) const {
  const auto& keys = layout.keys;
  values.assign(keys.size(), std::string());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].duplicates != (which == Keys::with_duplicates)) continue;
    values[k] = stored(keys[k], n);
    sqlite3_bind_blob(s, first + static_cast<int>(k), values[k].data(), static_cast<int>(values[k].size()),
                      SQLITE_STATIC);
  }
}

// A write that must not touch the file: the engine's batch is lost (the
// write reports what lost it), or a test asked for this write to fail.
bool KeyedFile::Impl::write_refused() {
  if (const int lost = engine.impl_->batch_lost) {
    set_error(lost, file_name() + ": the batch was rolled back");
    return true;
  }
  int code = 0;
  if (!engine.take_injected_write_error(&code)) return false;
  set_error(code);
  return true;
}

// Runs a step of a write; false after a failure (already reported). A
// unique-key refusal is not a failure: it sets `duplicate`.
bool KeyedFile::Impl::step_write(sqlite3_stmt* s, bool* duplicate) {
  int rc = sqlite3_step(s);
  while (rc == SQLITE_ROW) rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return true;
  if (!is_failure(rc)) {
    *duplicate = true;
    return false;
  }
  sqlite3_reset(s);
  failed(rc);
  return false;
}

bool KeyedFile::Impl::exec(const char* sql) {
  int rc = sqlite3_exec(engine.db(), sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  failed(rc);
  return false;
}

bool KeyedFile::Impl::exec(StatementKind kind) {
  sqlite3_stmt* s = statement({kind});
  if (!s) return false;
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc == SQLITE_DONE) return true;
  failed(rc);
  return false;
}


bool KeyedFile::Impl::know_next_number() {
  const Engine::Impl& e = *engine.impl_;
  if (next_number != 0 && next_number_count == count && next_number_rollbacks == e.rollbacks &&
      sqlite3_last_insert_rowid(engine.db()) == next_number - 1) {
    return true;
  }
  // The table's sequence holds the highest number it ever gave. A table
  // without a sequence (not made by the program) goes the usual way:
  // nothing here is a failure.
  int prepared = SQLITE_OK;
  sqlite3_stmt* last = stmts.get({StatementKind::last_number}, &prepared);
  if (!last) return false;
  InUse use(last);
  const int rc = sqlite3_step(last);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
  next_number = (rc == SQLITE_ROW ? sqlite3_column_int64(last, 0) : 0) + 1;
  next_number_rollbacks = e.rollbacks;
  next_number_count = count;
  return true;
}

void KeyedFile::Impl::bind_numbered(sqlite3_stmt* s, int first, const void* record, RecordNumber n,
                                    std::string* keys) const {
  const int fields = static_cast<int>(layout.fields.size());
  bind_fields(s, first, layout, record);
  for (std::size_t k = 0; k < layout.keys.size(); ++k) {
    keys[k] = stored_key(layout, layout.keys[k], record, n);
    sqlite3_bind_blob(s, first + fields + static_cast<int>(k), keys[k].data(), static_cast<int>(keys[k].size()),
                      SQLITE_STATIC);
  }
  sqlite3_bind_int64(s, first + fields + static_cast<int>(layout.keys.size()), n);
}

KeyedFile::Impl::Numbered KeyedFile::Impl::add_numbered(const char* records, int rows, RecordNumber* last) {
  if (!know_next_number()) return Numbered::not_done;
  int prepared = SQLITE_OK;
  sqlite3_stmt* ins =
      stmts.get({rows == 1 ? StatementKind::insert_numbered : StatementKind::insert_numbered_rows}, &prepared);
  if (!ins) return Numbered::not_done;
  const int per = static_cast<int>(layout.fields.size() + 1 + layout.keys.size());
  numbered_keys.resize(static_cast<std::size_t>(rows) * layout.keys.size());
  const RecordNumber first = next_number;
  next_number = 0;
  InUse use(ins);
  for (int r = 0; r < rows; ++r) {
    bind_numbered(ins, 1 + r * per, records + static_cast<std::size_t>(r) * layout.record_size, first + r,
                  numbered_keys.data() + static_cast<std::size_t>(r) * layout.keys.size());
  }
  const int rc = sqlite3_step(ins);
  if (rc == SQLITE_DONE) {
    *last = first + rows - 1;
    next_number = first + rows;
    next_number_count = count + rows;
    return Numbered::done;
  }
  // A number taken after all (another way of adding gave it): the adds go
  // the usual way, which lets SQLite choose.
  if (sqlite3_extended_errcode(engine.db()) == SQLITE_CONSTRAINT_PRIMARYKEY) return Numbered::not_done;
  if (!is_failure(rc)) return Numbered::duplicate;
  failed(rc);
  return Numbered::failed;
}

void KeyedFile::Impl::add() {
  if (not_open() || write_refused()) return;
  before_write();
  if (engine.impl_->batch) {
    // In a batch no other program writes the file, and one statement does
    // the whole add: no savepoint, no second statement for the keys.
    RecordNumber recno = 0;
    switch (add_numbered(static_cast<const char*>(buf), 1, &recno)) {
      case Numbered::done:
        added(recno, 1);
        return;
      case Numbered::duplicate:
        set_error(file_error::duplicate_key);
        return;
      case Numbered::failed:
        return;
      case Numbered::not_done:
        break;
    }
  }
  const int n = static_cast<int>(layout.fields.size());
  // The insert sets the unique keys; the keys with duplicates need the new
  // record number and are set by an update in the same savepoint.
  sqlite3_stmt* ins = statement({StatementKind::insert});
  if (!ins) return;
  const bool has_duplicates =
      std::any_of(layout.keys.begin(), layout.keys.end(), [](const KeyDesc& k) { return k.duplicates; });
  sqlite3_stmt* upd = nullptr;
  if (has_duplicates) {
    upd = statement({StatementKind::set_duplicate_keys});
    if (!upd) return;
  }

  if (!exec(StatementKind::savepoint)) return;
  bool duplicate = false;
  RecordNumber recno = 0;
  std::vector<std::string> values;
  {
    InUse use(ins);
    bind_fields(ins, 1, layout, buf);
    bind_keys(ins, n + 1, 0, Keys::unique, values);
    if (!step_write(ins, &duplicate) && !duplicate) return;
    recno = sqlite3_last_insert_rowid(engine.db());
  }
  if (!duplicate && upd) {
    InUse use(upd);
    sqlite3_bind_int64(upd, 1, recno);
    bind_keys(upd, 2, recno, Keys::with_duplicates, values);
    if (!step_write(upd, &duplicate) && !duplicate) return;
  }
  if (duplicate) {
    if (!exec(StatementKind::rollback_to) || !exec(StatementKind::release)) return;
    set_error(file_error::duplicate_key);
    return;
  }
  if (!exec(StatementKind::release)) return;
  added(recno, 1);
}

void KeyedFile::Impl::added(RecordNumber recno, int records) {
  count += records;
  partly_read = false;
  set_pointer(recno);
  bound = stored(layout.keys[order], recno);
  pos = Pos::on;
  ok();
}

void KeyedFile::Impl::put() {
  if (not_open() || write_refused()) return;
  if (partly_read) {
    // The fields a narrowed pass did not read hold another record's values.
    set_error(file_error::access_denied, file_name() + ": the record was read in part");
    return;
  }
  before_write();
  if (ptr == 0) {
    set_error(file_error::not_available);
    return;
  }
  // The rewrites take insert_numbered's parameters: fields, keys, number.
  std::vector<std::string> values(layout.keys.size());
  const auto bind_row = [&](sqlite3_stmt* s) { bind_numbered(s, 1, buf, ptr, values.data()); };
  // Most rewrites keep every key (posting, the period reset, a form that
  // changes no key field): the row's fields alone are written then, and no
  // key index is touched. Only when the row's stored keys differ from the
  // buffer's does the full rewrite run.
  bool written = false;
  {
    sqlite3_stmt* s = statement({StatementKind::rewrite_fields});
    if (!s) return;
    InUse use(s);
    bind_row(s);
    bool refused = false;
    if (!step_write(s, &refused) && !refused) return;
    written = !refused && sqlite3_changes(engine.db()) == 1;
  }
  if (!written) {
    sqlite3_stmt* s = statement({StatementKind::rewrite});
    if (!s) return;
    InUse use(s);
    bind_row(s);
    bool duplicate = false;
    if (!step_write(s, &duplicate)) {
      if (duplicate) set_error(file_error::duplicate_key);
      return;
    }
    if (sqlite3_changes(engine.db()) == 0) {
      set_error(file_error::not_available);
      return;
    }
  }
  bound = std::move(values[order]);
  pos = Pos::on;
  ok();
}

void KeyedFile::Impl::erase() {
  if (not_open() || write_refused()) return;
  before_write();
  if (ptr == 0) {
    set_error(file_error::not_available);
    return;
  }
  sqlite3_stmt* s = statement({StatementKind::erase, order});
  if (!s) return;
  InUse use(s);
  sqlite3_bind_int64(s, 1, ptr);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    set_error(file_error::not_available);
    return;
  }
  if (rc != SQLITE_ROW) {
    failed(rc);
    return;
  }
  std::string deleted = column_blob(s, 0);
  rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) {
    sqlite3_reset(s);
    failed(rc);
    return;
  }
  --count;
  set_pointer(0);
  bound = std::move(deleted);
  pos = Pos::between;
  ok();
}

void KeyedFile::Impl::zero_each(std::initializer_list<const double*> fields) {
  if (not_open() || write_refused()) return;
  std::string set;
  for (const double* field : fields) {
    const auto at = static_cast<std::size_t>(reinterpret_cast<const char*>(field) - static_cast<const char*>(buf));
    std::size_t index = layout.fields.size();
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
      if (layout.fields[i].offset == at && layout.fields[i].type == FieldType::real) index = i;
    const bool in_key = std::any_of(layout.keys.begin(), layout.keys.end(), [&](const KeyDesc& k) {
      return std::find(k.fields.begin(), k.fields.end(), index) != k.fields.end();
    });
    // A programming error, never the user's: refused before the file is
    // touched.
    if (index == layout.fields.size() || in_key) {
      set_error(file_error::disk_failure, file_name() + ": not a number field outside the keys");
      return;
    }
    set += (set.empty() ? "" : ", ") + quoted(layout.fields[index].name) + " = 0";
  }
  if (set.empty()) return ok();
  before_write();
  ok();
  retrying([&] {
    // The statement is its own transaction outside a batch (durable when it
    // returns), and changes no key column, so no index is touched.
    if (exec(("UPDATE " + stmts.table() + " SET " + set).c_str())) {
      pos = Pos::start;
      bound.clear();
    }
  });
}

// ---------------------------------------------------------------------------
// Set operations: one statement over every record a selection takes. The key
// columns are made inside the statement by the engine's SQL function
// qv_key (engine.cpp), which encodes each component exactly as
// key_encoding.h does for a buffer.

namespace {

// One component of a qv_key call: its value (a column or a parameter), kind,
// width and direction.
std::string key_argument(const std::string& value, const FieldDesc& f, bool descending) {
  return value + ", " + std::to_string(static_cast<int>(f.type)) + ", " + std::to_string(f.width) + ", " +
         (descending ? "1" : "0");
}

}  // namespace

bool KeyedFile::Impl::field_at(const void* address, std::size_t* index) const {
  const auto* at = static_cast<const char*>(address);
  const auto* base = static_cast<const char*>(buf);
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    if (base + layout.fields[i].offset == at) {
      *index = i;
      return true;
    }
  }
  return false;
}

bool KeyedFile::Impl::selection_sql(const Selection& which, std::string* sql, std::string* why) const {
  const std::string& table = stmts.table();
  std::string where;
  if (!which.nonzero.empty()) {
    std::string any;
    for (const double* field : which.nonzero) {
      std::size_t i = 0;
      if (!field_at(field, &i) || layout.fields[i].type != FieldType::real) {
        *why = "the selection names a field that is no number field of the file";
        return false;
      }
      any += (any.empty() ? "" : " OR ") + table + "." + quoted(layout.fields[i].name) + " <> 0";
    }
    where = "(" + any + ")";
  }
  if (which.found_in) {
    const Impl& other = *which.found_in->impl_;
    if (!other.is_open || which.key < 0 || static_cast<std::size_t>(which.key) >= other.layout.keys.size()) {
      *why = "the selection's other file is not open";
      return false;
    }
    const KeyDesc& k = other.layout.keys[which.key];
    if (k.duplicates || which.fields.size() != k.fields.size()) {
      *why = "the selection's fields do not make a unique key of the other file";
      return false;
    }
    std::string args;
    for (std::size_t c = 0; c < which.fields.size(); ++c) {
      std::size_t i = 0;
      const FieldDesc& theirs = other.layout.fields[k.fields[c]];
      if (!field_at(which.fields[c], &i) || layout.fields[i].type != theirs.type ||
          layout.fields[i].width != theirs.width) {
        *why = "the selection's fields do not make a unique key of the other file";
        return false;
      }
      args += (args.empty() ? "" : ", ") + key_argument(table + "." + quoted(layout.fields[i].name), theirs,
                                                         descending_component(k, k.fields[c]));
    }
    where += (where.empty() ? "" : " AND ") + std::string("EXISTS (SELECT 1 FROM ") + other.stmts.table() +
             " WHERE " + other.stmts.table() + "." + quoted(key_column(k)) + " = qv_key(" + args + "))";
  }
  if (where.empty()) {
    // A selection of nothing in particular would take every record.
    *why = "the selection selects by nothing";
    return false;
  }
  if (!which.except.empty()) {
    std::string numbers;
    for (RecordNumber n : which.except) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    where += " AND " + table + "." + quoted(kRecordColumn) + " NOT IN (" + numbers + ")";
  }
  *sql = " WHERE " + where;
  return true;
}

bool KeyedFile::Impl::run_set(const std::string& sql, bool bind_buffer, std::int64_t* changed) {
  before_write();
  ok();
  bool done = false;
  retrying([&] {
    sqlite3* db = engine.db();
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    Stmt owner(s);
    if (rc != SQLITE_OK) {
      failed(rc);
      return;
    }
    if (bind_buffer) bind_fields(s, 1, layout, buf);
    bool duplicate = false;
    if (!step_write(s, &duplicate)) {
      if (duplicate) set_error(file_error::duplicate_key, file_name());
      return;
    }
    *changed = sqlite3_changes64(db);
    done = true;
  });
  return done;
}

void KeyedFile::Impl::add_each_from(const KeyedFile& from, const Selection& which) {
  if (not_open() || write_refused()) return;
  const Impl& source = *from.impl_;
  if (!source.is_open) {
    set_error(file_error::access_denied, source.file_name() + ": not open");
    return;
  }
  // A key with duplicates needs each new record's number.
  if (std::any_of(layout.keys.begin(), layout.keys.end(), [](const KeyDesc& k) { return k.duplicates; })) {
    set_error(file_error::access_denied, file_name() + ": a key allows duplicates");
    return;
  }
  std::string where, why;
  if (!source.selection_sql(which, &where, &why)) {
    set_error(file_error::access_denied, source.file_name() + ": " + why);
    return;
  }
  // Each field: the source's column of the same name and kind, or the
  // buffer's value bound as parameter ?(index + 1).
  auto value_of = [&](std::size_t i) {
    const FieldDesc& f = layout.fields[i];
    for (const FieldDesc& g : source.layout.fields) {
      if (g.name == f.name && g.type == f.type && g.width == f.width) {
        return source.stmts.table() + "." + quoted(g.name);
      }
    }
    return "?" + std::to_string(i + 1);
  };
  std::string columns, values;
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    columns += (i ? ", " : "") + quoted(layout.fields[i].name);
    values += (i ? ", " : "") + value_of(i);
  }
  for (const KeyDesc& k : layout.keys) {
    std::string args;
    for (std::size_t fi : k.fields) {
      args += (args.empty() ? "" : ", ") + key_argument(value_of(fi), layout.fields[fi], descending_component(k, fi));
    }
    columns += ", " + quoted(key_column(k));
    values += ", qv_key(" + args + ")";
  }
  std::int64_t added = 0;
  if (!run_set("INSERT INTO " + stmts.table() + " (" + columns + ") SELECT " + values + " FROM " +
                   source.stmts.table() + where,
               true, &added)) {
    return;
  }
  count += added;
  pos = Pos::start;
  bound.clear();
  set_pointer(0);
}

void KeyedFile::Impl::erase_each(const Selection& which) {
  if (not_open() || write_refused()) return;
  std::string where, why;
  if (!selection_sql(which, &where, &why)) {
    set_error(file_error::access_denied, file_name() + ": " + why);
    return;
  }
  std::int64_t erased = 0;
  if (!run_set("DELETE FROM " + stmts.table() + where, false, &erased)) return;
  count -= erased;
  pos = Pos::start;
  bound.clear();
  set_pointer(0);
}
