// The keyed file: positioning in a key's order and the reads, over a file
// attached to the engine; the writes are in keyed_file_write.cpp, opening and
// creating in keyed_file_open.cpp, and the operations callers see, each
// handing on to these, in keyed_file_operations.cpp.
//
// Each data file is an SQLite database holding one table named by the
// record's prefix ("QVM"), one column per record field (row_codec.h), so that
// the data can be read with any SQLite tool. The record number is the table's
// INTEGER PRIMARY KEY AUTOINCREMENT, so a number is never given to a second
// record once its add is committed. Every key has a BLOB column ("key_QVMAST")
// holding the key value encoded so that comparing the bytes gives the key
// order (key_encoding.h), with a UNIQUE index: every positioning is one
// indexed search on that column. The engine's notes (engine.cpp) give the
// rules of transactions, batches and runs of reads that the operations keep.

#include "data/keyed_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "data/keyed_file_impl.h"
#include "data/row_codec.h"
#include "data/sqlite_util.h"

// ---------------------------------------------------------------------------
// Errors and shared steps

void KeyedFile::Impl::set_error(int code, const std::string& detail) {
  err = code;
  err_text = file_error_text(code);
  if (!detail.empty()) err_text += " (" + detail + ")";
}

void KeyedFile::Impl::failed(int rc) {
  sqlite3* db = engine.db();
  const int code = failure_code(rc);
  // A file in use or damaged is told by its name; what SQLite says of it
  // ("database is locked", "... malformed") adds nothing for the user.
  std::string detail = file_name();
  if (code != file_error::in_use && code != file_error::damaged) {
    detail += ": " + failure_detail(db, rc);
  }
  const bool in_batch = engine.impl_->batch;
  engine.impl_->abandon_transaction(code);
  set_error(code, detail);
  if (code == file_error::in_use) {
    // A batch has just been lost with it: only its caller can run it again.
    blocked = !in_batch;
    return;
  }
  engine.report_disk_failure(err, err_text);
}

bool KeyedFile::Impl::not_open() {
  if (is_open) return false;
  set_error(open_error, open_detail);
  return true;
}

bool KeyedFile::Impl::read_begun() {
  int rc = engine.impl_->ensure_read();
  if (rc == SQLITE_OK) return true;
  failed(rc);
  return false;
}

sqlite3_stmt* KeyedFile::Impl::statement(const StatementId& id) {
  int rc = SQLITE_OK;
  sqlite3_stmt* s = stmts.get(id, &rc);
  if (!s) failed(rc);
  return s;
}

void KeyedFile::Impl::set_pointer(RecordNumber n) {
  ptr = n;
  ptr_in_batch = n != 0 && engine.impl_->batch;
  ptr_rollbacks = engine.impl_->rollbacks;
}

// ---------------------------------------------------------------------------
// Seeking

// Moves the position to the entry `offset` places from the first that
// satisfies `where` (in descending order when `descending`).
Found KeyedFile::Impl::seek(Where where, bool descending, std::int64_t offset, const std::string& b) {
  if (!read_begun()) return Found::failed;
  sqlite3_stmt* s = statement({StatementKind::seek, order, where, descending, false, limited()});
  if (!s) return Found::failed;
  InUse use(s);
  if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, offset);
  bind_limit(s);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return Found::no;
  if (rc != SQLITE_ROW) {
    failed(rc);
    return Found::failed;
  }
  column_blob_into(s, 0, bound);
  bound_pending = false;
  pos = Pos::on;
  return Found::yes;
}

// Whether any entry satisfies `where` (the position does not move).
Found KeyedFile::Impl::probe(Where where, const std::string& b) {
  if (!read_begun()) return Found::failed;
  sqlite3_stmt* s = statement({StatementKind::seek, order, where, where == Where::before, false, limited()});
  if (!s) return Found::failed;
  InUse use(s);
  if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, 0);
  bind_limit(s);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return Found::yes;
  if (rc == SQLITE_DONE) return Found::no;
  failed(rc);
  return Found::failed;
}

std::int64_t KeyedFile::Impl::count_of(Where where, const std::string& b, std::int64_t most) {
  if (!read_begun()) return -1;
  sqlite3_stmt* s = statement({StatementKind::count, order, where, false, false, limited()});
  if (!s) return -1;
  InUse use(s);
  if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, most);
  bind_limit(s);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return sqlite3_column_int64(s, 0);
  failed(rc);
  return -1;
}

// The condition that selects the entries after the position.
Where KeyedFile::Impl::ahead() const {
  return pos == Pos::on ? Where::after : pos == Pos::between ? Where::at_or_after : Where::none;
}

// Reads the entry after (before) the position; it becomes current. The read
// searches the index from the position, unless the last operation on this
// file was a read in the same direction whose statement still stands on the
// current entry (the cursor): then the statement is stepped on. That is the
// same entry, as anything that could change the answer (a positioning, a
// write to any file, the end of the transaction) stops the cursor first.
//
// In a narrowed pass (read_only) the forward reads step a statement of their
// own, which reads the record number, the pass's fields and the key's column.
void KeyedFile::Impl::read_step(bool forward) {
  if (not_open()) return;
  // A limited key is read whole: the narrowed statements know no limit.
  const bool narrow = forward && !stmts.narrowed().empty() && !limited();
  sqlite3_stmt* s = nullptr;
  if (cursor.stmt && cursor.forward == forward) {
    s = cursor.stmt;
    cursor.stop_keeping();
  } else {
    cursor.stop();
    if (!forward && pos == Pos::front) {
      set_error(file_error::not_available);
      return;
    }
    if (!read_begun() || (bound_pending && !settle_bound())) return;
    const Where where = forward ? (pos == Pos::front ? Where::none : ahead())
                                : (pos == Pos::start ? Where::none : Where::before);
    if (narrow) {
      int rc = SQLITE_OK;
      s = stmts.narrow_seek(order, where, &rc);
      if (!s) failed(rc);
    } else {
      s = statement({StatementKind::seek, order, where, !forward, true, limited()});
    }
    if (!s) return;
    if (where != Where::none) {
      sqlite3_bind_blob(s, 1, bound.data(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
    }
    bind_limit(s);
  }
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    const RecordNumber n = sqlite3_column_int64(s, 0);
    const bool standing = !sqlite3_get_autocommit(engine.db());
    std::string key;
    if (narrow && !standing) {
      // Outside a transaction the key is fetched at once, while the
      // statement still holds the row's snapshot; a failure leaves the file
      // as it was.
      if (!key_of(n, &key)) {
        sqlite3_reset(s);
        return;
      }
    }
    if (narrow) {
      read_fields(s, layout, stmts.narrowed(), buf);
      if (!standing) bound = std::move(key);
    } else {
      read_fields(s, layout, buf);
      column_blob_into(s, order_column(), bound);
    }
    partly_read = narrow;
    bound_pending = narrow && standing;
    set_pointer(n);
    pos = Pos::on;
    // Outside a transaction a standing statement would keep the file locked
    // until the next read: it is kept only inside one.
    if (standing) {
      cursor.stmt = s;
      cursor.forward = forward;
    } else {
      sqlite3_reset(s);
    }
    ok();
    return;
  }
  InUse use(s);
  if (rc == SQLITE_DONE) {
    // The position stays on the record read last: a key still to fetch is
    // fetched now, in the transaction the record was read in.
    if (settle_bound()) set_error(file_error::not_available);
  } else {
    failed(rc);
  }
}

// The stored key (in the selected order) of record n; empty when no record
// has the number. False after a failure, already reported.
bool KeyedFile::Impl::key_of(RecordNumber n, std::string* key) {
  sqlite3_stmt* s = statement({StatementKind::get_by_number});
  if (!s) return false;
  InUse use(s);
  sqlite3_bind_int64(s, 1, n);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    *key = column_blob(s, order_column());
    return true;
  }
  if (rc == SQLITE_DONE) {
    key->clear();
    return true;
  }
  failed(rc);
  return false;
}

bool KeyedFile::Impl::settle_bound() {
  if (!bound_pending) return true;
  bound_pending = false;
  std::string key;
  if (!key_of(ptr, &key)) return false;
  if (key.empty()) {
    // Gone, which only a failure in between can let happen: the reads start
    // again from the start.
    pos = Pos::start;
  }
  bound = std::move(key);
  return true;
}

int KeyedFile::Impl::skip(int n) {
  if (not_open()) return 0;
  cursor.stop();
  if (bound_pending && !settle_bound()) return 0;
  ok();
  if (n == 0 || count == 0) return 0;
  std::string from = bound;
  if (n > 0) {
    Where w = pos == Pos::front ? Where::none : ahead();
    Found f = seek(w, false, n - 1, from);
    if (f == Found::yes) return n;
    if (f == Found::failed) return 0;
    // Fewer than n ahead: stop on the last record, if one lies ahead.
    const std::int64_t ahead_count = count_of(w, from, n);
    if (ahead_count <= 0) return 0;
    if (seek(Where::none, true, 0, from) != Found::yes) return 0;
    return static_cast<int>(ahead_count);
  }
  if (pos == Pos::front) return 0;
  const std::int64_t back = -static_cast<std::int64_t>(n);
  Found f = pos == Pos::start ? seek(Where::none, true, back, from) : seek(Where::before, true, back - 1, from);
  if (f == Found::yes) return -n;
  if (f == Found::failed) return 0;
  // Past the first record, into the place in front of it, which counts as
  // one place more than the records passed; from start the count begins on
  // the last record.
  const std::int64_t passed =
      pos == Pos::start ? count_of(Where::none, from, back + 1) : count_of(Where::before, from, back) + 1;
  if (passed <= 0) return 0;
  pos = Pos::front;
  bound.clear();
  return static_cast<int>(passed);
}

void KeyedFile::Impl::limit(KeyId key, std::size_t components) {
  cursor.stop();
  pos = Pos::start;
  bound.clear();
  bound_pending = false;
  if (components == 0 || key < 0 || static_cast<std::size_t>(key) >= layout.keys.size()) {
    limit_key = -1;
    return;
  }
  order = key;
  limit_key = key;
  limit_lo = encode_key_prefix(layout, layout.keys[key], buf, components);
  // The first value after every one that starts with the prefix: its last
  // byte below 0xff counted up, the bytes after it dropped.
  limit_hi = limit_lo;
  while (!limit_hi.empty() && static_cast<unsigned char>(limit_hi.back()) == 0xff) limit_hi.pop_back();
  if (limit_hi.empty()) {
    limit_hi.assign(limit_lo.size() + 256, '\xff');
  } else {
    limit_hi.back() = static_cast<char>(static_cast<unsigned char>(limit_hi.back()) + 1);
  }
}

std::int64_t KeyedFile::Impl::records_up_to(std::int64_t most) {
  if (!is_open) return 0;
  if (!limited()) return std::min(count, most);
  cursor.stop();
  return std::max<std::int64_t>(count_of(Where::none, "", most), 0);
}

bool KeyedFile::Impl::at_end() {
  if (!is_open || count == 0) return true;
  if (bound_pending && !settle_bound()) return false;
  switch (pos) {
    case Pos::start:
    case Pos::front: return limited() && probe(Where::none, bound) == Found::no;
    case Pos::on: return probe(Where::after, bound) == Found::no;
    case Pos::between: return probe(Where::at_or_after, bound) == Found::no;
  }
  return false;
}

bool KeyedFile::Impl::at_beginning() {
  if (!is_open || count == 0) return true;
  if (bound_pending && !settle_bound()) return false;
  switch (pos) {
    case Pos::start: return limited() && probe(Where::none, bound) == Found::no;
    case Pos::front: return true;
    case Pos::on:
    case Pos::between: return probe(Where::before, bound) == Found::no;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Reads by value and number

void KeyedFile::Impl::get_by_key(KeyId key, const std::string* value) {
  if (not_open()) return;
  cursor.stop();
  if (key < 0 || static_cast<std::size_t>(key) >= layout.keys.size()) {
    set_error(file_error::not_found);
    return;
  }
  if (!read_begun()) return;
  const KeyDesc& k = layout.keys[key];
  const std::string lo = value ? *value : key_value(k);
  // A unique key stores the value alone: the one entry it can have is lo.
  const std::string hi = k.duplicates ? last_stored_key(k, lo) : std::string();
  const std::string& last = k.duplicates ? hi : lo;
  sqlite3_stmt* s = statement({StatementKind::get_by_key, key});
  if (!s) return;
  InUse use(s);
  sqlite3_bind_blob(s, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_STATIC);
  sqlite3_bind_blob(s, 2, last.data(), static_cast<int>(last.size()), SQLITE_STATIC);
  land_on_row(s, file_error::not_found);
}

void KeyedFile::Impl::get_by_number(RecordNumber n) {
  if (not_open()) return;
  cursor.stop();
  if (!read_begun()) return;
  sqlite3_stmt* s = statement({StatementKind::get_by_number});
  if (!s) return;
  InUse use(s);
  sqlite3_bind_int64(s, 1, n);
  land_on_row(s, file_error::not_available);
}

// Steps a full-row SELECT: the row read becomes current in the order of the
// selected key.
void KeyedFile::Impl::land_on_row(sqlite3_stmt* s, int missing) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    set_error(missing);
    return;
  }
  if (rc != SQLITE_ROW) {
    failed(rc);
    return;
  }
  take_row(s);
  ok();
}

void KeyedFile::Impl::take_row(sqlite3_stmt* s) {
  read_fields(s, layout, buf);
  partly_read = false;
  set_pointer(sqlite3_column_int64(s, 0));
  column_blob_into(s, order_column(), bound);
  bound_pending = false;
  pos = Pos::on;
}

// ---------------------------------------------------------------------------
// Narrowed passes

bool KeyedFile::Impl::read_only(const std::vector<const void*>& fields) {
  std::vector<std::size_t> chosen;
  const auto* base = static_cast<const char*>(buf);
  for (const void* address : fields) {
    const auto* at = static_cast<const char*>(address);
    std::size_t i = 0;
    while (i < layout.fields.size() && base + layout.fields[i].offset != at) ++i;
    if (i == layout.fields.size()) return false;
    chosen.push_back(i);
  }
  // The columns in the layout's order, each once.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  cursor.stop();
  stmts.narrow(std::move(chosen));
  return true;
}

void KeyedFile::Impl::read_all() {
  cursor.stop();
  stmts.widen();
  if (!partly_read) return;
  if (!is_open || ptr == 0) {
    // Its record was deleted: no field of it stays.
    if (is_open) clear_fields(layout, buf);
    partly_read = false;
    return;
  }
  // Until the record is read whole it stays read in part: a file in use
  // runs this again from here.
  if (!read_begun()) return;
  sqlite3_stmt* s = statement({StatementKind::get_by_number});
  if (!s) return;
  InUse use(s);
  sqlite3_bind_int64(s, 1, ptr);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    read_fields(s, layout, buf);
  } else if (rc == SQLITE_DONE) {
    clear_fields(layout, buf);
  } else {
    failed(rc);
    return;
  }
  partly_read = false;
}
