// The keyed file: positioning in a key's order and the reads, over a file
// attached to the engine; the writes are in keyed_file_write.cpp, opening and
// creating in keyed_file_open.cpp.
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

#include <utility>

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
    detail += ": " + std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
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
  sqlite3_stmt* s = statement({StatementKind::seek, order, where, descending, false});
  if (!s) return Found::failed;
  InUse use(s);
  if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, offset);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return Found::no;
  if (rc != SQLITE_ROW) {
    failed(rc);
    return Found::failed;
  }
  bound = column_blob(s, 0);
  pos = Pos::on;
  return Found::yes;
}

// Whether any entry satisfies `where` (the position does not move).
Found KeyedFile::Impl::probe(Where where, const std::string& b) {
  if (!read_begun()) return Found::failed;
  sqlite3_stmt* s = statement({StatementKind::seek, order, where, where == Where::before, false});
  if (!s) return Found::failed;
  InUse use(s);
  if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, 0);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return Found::yes;
  if (rc == SQLITE_DONE) return Found::no;
  failed(rc);
  return Found::failed;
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
void KeyedFile::Impl::read_step(bool forward) {
  if (not_open()) return;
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
    if (!read_begun()) return;
    const Where where = forward ? (pos == Pos::front ? Where::none : ahead())
                                : (pos == Pos::start ? Where::none : Where::before);
    s = statement({StatementKind::seek, order, where, !forward, true});
    if (!s) return;
    if (where != Where::none) {
      sqlite3_bind_blob(s, 1, bound.data(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
    }
  }
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    read_fields(s, layout, buf);
    set_pointer(sqlite3_column_int64(s, 0));
    const int key_col = order_column();
    bound.assign(static_cast<const char*>(sqlite3_column_blob(s, key_col)),
                 static_cast<std::size_t>(sqlite3_column_bytes(s, key_col)));
    pos = Pos::on;
    // Outside a transaction a standing statement would keep the file locked
    // until the next read: it is kept only inside one.
    if (sqlite3_get_autocommit(engine.db())) {
      sqlite3_reset(s);
    } else {
      cursor.stmt = s;
      cursor.forward = forward;
    }
    ok();
    return;
  }
  InUse use(s);
  if (rc == SQLITE_DONE) set_error(file_error::not_available);
  else failed(rc);
}

void KeyedFile::Impl::skip(int n) {
  if (not_open()) return;
  cursor.stop();
  ok();
  if (n == 0 || count == 0) return;
  std::string from = bound;
  if (n > 0) {
    Where w = pos == Pos::front ? Where::none : ahead();
    Found f = seek(w, false, n - 1, from);
    if (f != Found::no) return;
    // Fewer than n ahead: stop on the last record, if it lies ahead.
    std::string here = std::move(from);
    Pos was = pos;
    f = seek(Where::none, true, 0, here);
    if (f != Found::yes) return;
    bool ahead_of_here = was == Pos::start || was == Pos::front || (was == Pos::on && bound > here) ||
                         (was == Pos::between && bound >= here);
    if (!ahead_of_here) {
      pos = was;
      bound = std::move(here);
    }
    return;
  }
  if (pos == Pos::front) return;
  Found f = pos == Pos::start ? seek(Where::none, true, -static_cast<std::int64_t>(n), from)
                              : seek(Where::before, true, -static_cast<std::int64_t>(n) - 1, from);
  if (f == Found::no) {
    pos = Pos::front;
    bound.clear();
  }
}

bool KeyedFile::Impl::at_end() {
  if (!is_open || count == 0) return true;
  switch (pos) {
    case Pos::start:
    case Pos::front: return false;
    case Pos::on: return probe(Where::after, bound) == Found::no;
    case Pos::between: return probe(Where::at_or_after, bound) == Found::no;
  }
  return false;
}

bool KeyedFile::Impl::at_beginning() {
  if (!is_open || count == 0) return true;
  switch (pos) {
    case Pos::start: return false;
    case Pos::front: return true;
    case Pos::on:
    case Pos::between: return probe(Where::before, bound) == Found::no;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Reads by value and number

void KeyedFile::Impl::get_by_key(KeyId key) {
  if (not_open()) return;
  cursor.stop();
  if (key < 0 || static_cast<std::size_t>(key) >= layout.keys.size()) {
    set_error(file_error::not_found);
    return;
  }
  if (!read_begun()) return;
  const KeyDesc& k = layout.keys[key];
  const std::string lo = key_value(k);
  const std::string hi = last_stored_key(k, lo);
  sqlite3_stmt* s = statement({StatementKind::get_by_key, key});
  if (!s) return;
  InUse use(s);
  sqlite3_bind_blob(s, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_STATIC);
  sqlite3_bind_blob(s, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_STATIC);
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
  set_pointer(sqlite3_column_int64(s, 0));
  bound = column_blob(s, order_column());
  pos = Pos::on;
}

// ---------------------------------------------------------------------------
// The operations

KeyedFile::KeyedFile(Engine& engine, const Layout& layout, void* buffer)
    : impl_(std::make_unique<Impl>(engine, layout, buffer)) {}

KeyedFile::~KeyedFile() { impl_->close(); }

const Layout& KeyedFile::layout() const { return impl_->layout; }
std::string_view KeyedFile::name() const { return impl_->layout.file_name; }

void KeyedFile::open() { impl_->open(); }
void KeyedFile::create() { impl_->create(); }

void KeyedFile::set(KeyId key) {
  if (impl_->not_open()) return;
  impl_->cursor.stop();
  if (key >= 0 && static_cast<std::size_t>(key) < impl_->layout.keys.size()) impl_->order = key;
  impl_->pos = Impl::Pos::start;
  impl_->bound.clear();
  impl_->ok();
}

KeyedFile::Position KeyedFile::position() const {
  Position p;
  p.file_ = impl_->identity;
  p.order_ = impl_->order;
  p.pos_ = static_cast<int>(impl_->pos);
  p.bound_ = impl_->bound;
  p.ptr_ = impl_->ptr;
  p.ptr_in_batch_ = impl_->ptr_in_batch;
  p.rollbacks_ = impl_->ptr_rollbacks;
  return p;
}

void KeyedFile::restore(const Position& p) {
  Impl& f = *impl_;
  if (f.not_open()) return;
  // Another file's position brings a key and a record number that mean
  // nothing here; a record number from a batch rolled back since may have
  // been given to another record.
  if (p.file_.lock() != f.identity) {
    f.set_error(file_error::bad_position, f.file_name() + ": made by another file");
    return;
  }
  if (p.ptr_in_batch_ && p.rollbacks_ != f.engine.impl_->rollbacks) {
    f.set_error(file_error::bad_position, f.file_name() + ": a batch was rolled back since");
    return;
  }
  f.cursor.stop();
  f.order = p.order_;
  f.pos = static_cast<Impl::Pos>(p.pos_);
  f.bound = p.bound_;
  f.ptr = p.ptr_;
  f.ptr_in_batch = p.ptr_in_batch_;
  f.ptr_rollbacks = p.rollbacks_;
  f.ok();
}

void KeyedFile::set_at(KeyId key) {
  if (impl_->not_open()) return;
  impl_->cursor.stop();
  if (key >= 0 && static_cast<std::size_t>(key) < impl_->layout.keys.size()) impl_->order = key;
  impl_->bound = impl_->key_value(impl_->layout.keys[impl_->order]);
  impl_->pos = Impl::Pos::between;
  impl_->ok();
}

// Every operation that reaches SQLite may find a file in use; each leaves
// the file as it found it when it does, so it can be run again whole.
void KeyedFile::next() {
  impl_->retrying([this] { impl_->read_step(true); });
}
void KeyedFile::previous() {
  impl_->retrying([this] { impl_->read_step(false); });
}
void KeyedFile::skip(int n) {
  impl_->retrying([this, n] { impl_->skip(n); });
}
bool KeyedFile::eof() {
  bool at = true;
  impl_->retrying([this, &at] { at = impl_->at_end(); });
  return at;
}
bool KeyedFile::bof() {
  bool at = true;
  impl_->retrying([this, &at] { at = impl_->at_beginning(); });
  return at;
}

void KeyedFile::get(KeyId key) {
  impl_->retrying([this, key] { impl_->get_by_key(key); });
}
void KeyedFile::get(RecordNumber n) {
  impl_->retrying([this, n] { impl_->get_by_number(n); });
}
RecordNumber KeyedFile::pointer() const { return impl_->ptr; }
std::int64_t KeyedFile::records() const { return impl_->is_open ? impl_->count : 0; }

void KeyedFile::add() {
  impl_->retrying([this] { impl_->add(); });
}
void KeyedFile::put() {
  impl_->retrying([this] { impl_->put(); });
}
void KeyedFile::erase() {
  impl_->retrying([this] { impl_->erase(); });
}
void KeyedFile::clear() { clear_fields(impl_->layout, impl_->buf); }
void KeyedFile::zero_each(std::initializer_list<const double*> fields) { impl_->zero_each(fields); }

int KeyedFile::error_code() const { return impl_->err; }
std::string_view KeyedFile::error() const { return impl_->err_text; }
