// The keyed-file engine.
//
// Each data file is an SQLite database holding one table named by the
// record's prefix ("QVM"), one column per record field, so that the data can
// be read with any SQLite tool: texts as UTF-8 TEXT, numbers as INTEGER or
// REAL. The record number is the table's INTEGER PRIMARY KEY AUTOINCREMENT,
// so a number is never given to a second record.
//
// Every key has a BLOB column ("key_QVMAST") holding the key value encoded so
// that comparing the bytes gives the key order: texts over their full width
// with a-z folded to A-Z and every other byte by its code page 437 value,
// integers big-endian with the sign bit flipped. A key that allows duplicates
// has the record number appended (8 bytes, big-endian), which keeps equal
// values in the order they were added and makes every key column unique.
// Each key column has a UNIQUE index; every positioning is one indexed
// search on that column.
//
// Invariants:
//  1. The first file opened is the connection's main database and the others
//     are attached to it. Because the main database is a real file in the
//     data directory and the journal mode is a rollback journal, a
//     transaction over several files commits atomically (SQLite's super
//     journal lives beside the main file).
//  2. synchronous=EXTRA: a commit is on disk, journal deletion included,
//     before the call returns.
//  3. A write outside a batch is its own transaction; inside a batch it is a
//     savepoint, so a refused write (duplicate key) leaves the batch intact.
//  4. A file is examined through its raw header before SQLite opens it: a
//     file that is not ours is never handed to SQLite, which could otherwise
//     write to it (a hot journal rollback).
//  5. A disk failure rolls back the open transaction before the failure
//     handler runs, because the handler may end the program by throwing.
//  6. records() is kept in memory: counted once at open, moved by each
//     committed add and delete, restored when a batch is rolled back.
//  7. A run of reads (begin_read) is one deferred read transaction, begun by
//     its first read and ended by any write, batch, pause or the run's end,
//     so a write in a run still commits on its own. A read statement stays
//     standing between two reads (a file's cursor) only inside a
//     transaction; whatever may change a file, move the position or end the
//     transaction stops it first.

#include "data/keyed_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/cp437.h"

namespace {

constexpr std::uint32_t kApplicationId = 0x51564631;  // "QVF1"
constexpr std::uint32_t kUserVersion = 1;
constexpr const char* kRecordColumn = "record_number";

std::string quoted(std::string_view id) {
  std::string q = "\"";
  for (char c : id) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string key_column(const KeyDesc& k) { return "key_" + std::string(k.name); }

// A file: URI for a path; every byte outside the unreserved set is escaped,
// so no character of the directory name can be read as a URI parameter.
std::string file_uri(const std::string& path, const std::string& vfs) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  uri += "?mode=rw";
  if (!vfs.empty()) uri += "&vfs=" + vfs;
  return uri;
}

bool is_disk_failure(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return false;
    case SQLITE_CONSTRAINT:
      return rc != SQLITE_CONSTRAINT_UNIQUE && rc != SQLITE_CONSTRAINT_PRIMARYKEY;
    default:
      return true;
  }
}

int failure_code(int rc) {
  return (rc & 0xff) == SQLITE_FULL ? file_error::disk_full : file_error::disk_failure;
}

// A prepared statement, finalized with its owner.
class Stmt {
 public:
  Stmt() = default;
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(Stmt&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  Stmt& operator=(Stmt&& o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Resets a statement when the use of it ends, however it ends.
class InUse {
 public:
  explicit InUse(sqlite3_stmt* s) : s_(s) {}
  ~InUse() {
    if (s_) {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
  }
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;

 private:
  sqlite3_stmt* s_;
};

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void put_be(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

bool fsync_path(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string_view file_error_text(int code) {
  switch (code) {
    case file_error::none: return "";
    case file_error::file_not_found: return "FILE NOT FOUND";
    case file_error::access_denied: return "ACCESS DENIED";
    case file_error::not_available: return "RECORD NOT AVAILABLE";
    case file_error::not_found: return "RECORD NOT FOUND";
    case file_error::duplicate_key: return "CREATES DUPLICATE KEY";
    case file_error::not_our_file: return "NOT A QUORVESTA DATA FILE";
    case file_error::damaged: return "DATA FILE IS DAMAGED";
    case file_error::disk_full: return "DISK FULL";
    case file_error::disk_failure: return "DISK READ OR WRITE FAILED";
    default: return "FILE ERROR";
  }
}

// ---------------------------------------------------------------------------
// Engine

namespace {

// A read statement left standing on the row it returned last, so that the
// next read in the same direction steps it on instead of searching the index
// again. It is only kept inside a transaction, which holds the locks anyway:
// outside one, a standing statement would keep the file locked between
// reads.
struct Cursor {
  sqlite3_stmt* stmt = nullptr;
  bool forward = true;

  void stop() {
    if (stmt) sqlite3_reset(stmt);
    stmt = nullptr;
  }
  // The statement is being stepped: it stands again only if the step
  // returns a row.
  void stop_keeping() { stmt = nullptr; }
};

}  // namespace

struct Engine::Impl {
  std::string dir;
  std::string vfs;
  sqlite3* db = nullptr;
  std::function<void(int, const std::string&)> handler;
  bool batch = false;
  // A batch that a failure rolled back: its remaining writes are refused
  // until the caller ends it, so that none of them commits on its own.
  bool batch_lost = false;
  int inject_countdown = 0;
  int inject_code = 0;
  // Record counts of the open files, with their values when the batch began.
  std::vector<std::pair<std::int64_t*, std::int64_t>> counts;
  // Runs of reads open (begin_read); the read transaction itself is begun by
  // the first read and ended by any write, batch or pause.
  int reads = 0;
  // The open files' cursors. Anything that may change a file or end the
  // transaction stops every one of them.
  std::vector<Cursor*> cursors;

  void stop_cursors() {
    for (Cursor* c : cursors) c->stop();
  }

  // Before a read: the run's read transaction, if a run is open and no
  // transaction is. A deferred BEGIN takes no lock yet.
  int ensure_read() {
    if (reads == 0 || batch || !db || !sqlite3_get_autocommit(db)) return SQLITE_OK;
    return sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  }

  // Ends the run's read transaction (never a batch); a later read begins a
  // new one.
  void pause_read() {
    stop_cursors();
    if (batch || !db || sqlite3_get_autocommit(db)) return;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }

  void save_counts() {
    for (auto& c : counts) c.second = *c.first;
  }
  void restore_counts() {
    for (auto& c : counts) *c.first = c.second;
  }
  // Ends whatever transaction is open, batch included.
  void abandon_transaction() {
    stop_cursors();
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (batch) {
      batch = false;
      batch_lost = true;
      restore_counts();
    }
  }
};

Engine::Engine(std::string dir, std::string vfs) : impl_(std::make_unique<Impl>()) {
  impl_->dir = std::move(dir);
  impl_->vfs = std::move(vfs);
}

Engine::~Engine() {
  if (impl_->db) {
    impl_->abandon_transaction();
    sqlite3_close_v2(impl_->db);
  }
}

void Engine::on_disk_failure(std::function<void(int, const std::string&)> handler) {
  impl_->handler = std::move(handler);
}

bool Engine::begin_batch() {
  if (impl_->batch || !impl_->db) return false;
  // A batch inside a run of reads: the read transaction gives way to it, and
  // the reads after the batch take a new one.
  impl_->pause_read();
  int rc = sqlite3_exec(impl_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = std::string(file_error_text(failure_code(rc))) + " (" + sqlite3_errmsg(impl_->db) + ")";
    impl_->abandon_transaction();
    report_disk_failure(failure_code(rc), text);
    return false;
  }
  impl_->batch = true;
  impl_->batch_lost = false;
  impl_->save_counts();
  return true;
}

bool Engine::commit_batch() {
  impl_->batch_lost = false;
  if (!impl_->batch) return false;
  impl_->stop_cursors();
  int rc = sqlite3_exec(impl_->db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = std::string(file_error_text(failure_code(rc))) + " (" + sqlite3_errmsg(impl_->db) + ")";
    impl_->abandon_transaction();
    report_disk_failure(failure_code(rc), text);
    return false;
  }
  impl_->batch = false;
  return true;
}

void Engine::rollback_batch() {
  if (impl_->batch) impl_->abandon_transaction();
  impl_->batch_lost = false;
}

bool Engine::in_batch() const { return impl_->batch; }

bool Engine::begin_read() {
  if (impl_->batch) return false;
  ++impl_->reads;
  return true;
}

void Engine::end_read() {
  if (impl_->reads == 0) return;
  if (--impl_->reads == 0) impl_->pause_read();
}

void Engine::pause_read() { impl_->pause_read(); }

bool Engine::in_read() const { return impl_->reads > 0; }

void Engine::inject_write_error(int nth, int code) {
  impl_->inject_countdown = nth;
  impl_->inject_code = code;
}

sqlite3* Engine::db() const { return impl_->db; }
const std::string& Engine::dir() const { return impl_->dir; }

void Engine::report_disk_failure(int code, const std::string& text) {
  if (impl_->handler) impl_->handler(code, text);
}

bool Engine::take_injected_write_error(int* code) {
  if (impl_->inject_countdown <= 0) return false;
  if (--impl_->inject_countdown > 0) return false;
  *code = impl_->inject_code;
  return true;
}

// ---------------------------------------------------------------------------
// KeyedFile

namespace {

enum class Where { none, after, at_or_after, before };

// What a seek found.
enum class Found { yes, no, failed };

}  // namespace

struct KeyedFile::Impl {
  Impl(Engine& e, const Layout& l, void* b) : engine(e), layout(l), buf(static_cast<unsigned char*>(b)) {}

  Engine& engine;
  const Layout& layout;
  unsigned char* buf;

  bool is_open = false;
  int open_error = file_error::file_not_found;
  std::string open_detail;
  std::string schema;
  std::string table;  // "schema"."QVM"
  std::int64_t count = 0;

  enum class Pos { start, front, on, between };
  KeyId order = 0;
  Pos pos = Pos::start;
  std::string bound;  // key blob of the record the position is on or before
  RecordNumber ptr = 0;

  int err = 0;
  std::string err_text;

  std::vector<Stmt> stmts;  // by statement id, prepared on first use
  Cursor cursor;

  // -- errors --------------------------------------------------------------

  void ok() {
    err = 0;
    err_text.clear();
  }
  void set_error(int code, const std::string& detail = "") {
    err = code;
    err_text = file_error_text(code);
    if (!detail.empty()) err_text += " (" + detail + ")";
  }
  std::string file_name() const { return std::string(layout.file_name); }

  // A failed SQLite call inside an operation: roll back, record the error,
  // then let the program's handler halt (it may throw).
  void disk_failure(int rc) {
    sqlite3* db = engine.db();
    std::string detail = file_name() + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    engine.impl_->abandon_transaction();
    set_error(failure_code(rc), detail);
    engine.report_disk_failure(err, err_text);
  }

  bool not_open() {
    if (is_open) return false;
    set_error(open_error, open_detail);
    return true;
  }

  // Before a read: the read transaction of a run of reads, if one is open
  // (Engine::begin_read).
  bool read_begun() {
    int rc = engine.impl_->ensure_read();
    if (rc == SQLITE_OK) return true;
    disk_failure(rc);
    return false;
  }

  // Before a write: a read transaction ends first, so that the write commits
  // on its own; no cursor survives it.
  void before_write() { engine.impl_->pause_read(); }

  // -- statements ----------------------------------------------------------

  // The statement `id`, prepared from `sql()` on first use.
  template <class MakeSql>
  sqlite3_stmt* prepare(std::size_t id, MakeSql&& sql) {
    if (stmts.size() <= id) stmts.resize(id + 1);
    if (!stmts[id].get()) {
      sqlite3_stmt* s = nullptr;
      std::string text = sql();
      int rc = sqlite3_prepare_v3(engine.db(), text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        disk_failure(rc);
        return nullptr;
      }
      stmts[id] = Stmt(s);
    }
    return stmts[id].get();
  }

  std::string all_columns() const {
    std::string cols = quoted(kRecordColumn);
    for (const auto& f : layout.fields) cols += ", " + quoted(f.name);
    for (const auto& k : layout.keys) cols += ", " + quoted(key_column(k));
    return cols;
  }

  // The entries in the order of `key` that satisfy `where` relative to the
  // bound ?1. `full` reads the whole record from the first entry on (the
  // reads; the statement can be stepped on from entry to entry); otherwise
  // it reads one entry, at offset ?2, and only what the index holds (key
  // blob and record number), which touches no table page.
  sqlite3_stmt* seek_stmt(KeyId key, Where where, bool descending, bool full) {
    std::size_t id = 100 + ((static_cast<std::size_t>(key) * 4 + static_cast<std::size_t>(where)) * 2 +
                            (descending ? 1 : 0)) * 2 + (full ? 1 : 0);
    return prepare(id, [&] {
      std::string k = quoted(key_column(layout.keys[key]));
      std::string sql = "SELECT " + (full ? all_columns() : k + ", " + quoted(kRecordColumn)) + " FROM " + table;
      switch (where) {
        case Where::none: break;
        case Where::after: sql += " WHERE " + k + " > ?1"; break;
        case Where::at_or_after: sql += " WHERE " + k + " >= ?1"; break;
        case Where::before: sql += " WHERE " + k + " < ?1"; break;
      }
      return sql + " ORDER BY " + k + (descending ? " DESC" : " ASC") + (full ? "" : " LIMIT 1 OFFSET ?2");
    });
  }

  // -- buffer <-> row ------------------------------------------------------

  std::string key_value(const KeyDesc& key) const {
    std::string out;
    for (std::size_t fi : key.fields) {
      const FieldDesc& f = layout.fields[fi];
      const unsigned char* p = buf + f.offset;
      switch (f.type) {
        case FieldType::text:
          for (std::size_t i = 0; i < f.width; ++i) {
            unsigned char c = p[i];
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
          }
          break;
        case FieldType::int16: {
          std::int16_t v;
          std::memcpy(&v, p, sizeof v);
          put_be(out, static_cast<std::uint16_t>(v) ^ 0x8000u, 2);
          break;
        }
        case FieldType::date: {
          Date v;
          std::memcpy(&v, p, sizeof v);
          put_be(out, static_cast<std::uint32_t>(v) ^ 0x80000000u, 4);
          break;
        }
        case FieldType::real: {
          double v;
          std::memcpy(&v, p, sizeof v);
          if (v == 0) v = 0;  // -0 and +0 are one value
          std::uint64_t bits;
          std::memcpy(&bits, &v, sizeof bits);
          bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
          put_be(out, bits, 8);
          break;
        }
      }
    }
    return out;
  }

  // The stored key blob: the value, and for a key with duplicates the record
  // number after it.
  std::string stored_key(const KeyDesc& key, RecordNumber n) const {
    std::string v = key_value(key);
    if (key.duplicates) put_be(v, static_cast<std::uint64_t>(n), 8);
    return v;
  }

  // Binds the record fields to parameters first..first+fields-1.
  void bind_fields(sqlite3_stmt* s, int first) const {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      const FieldDesc& f = layout.fields[i];
      const unsigned char* p = buf + f.offset;
      int param = first + static_cast<int>(i);
      switch (f.type) {
        case FieldType::text: {
          std::string utf8 = cp437::to_utf8({reinterpret_cast<const char*>(p), f.width});
          sqlite3_bind_text(s, param, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
          break;
        }
        case FieldType::int16: {
          std::int16_t v;
          std::memcpy(&v, p, sizeof v);
          sqlite3_bind_int(s, param, v);
          break;
        }
        case FieldType::date: {
          Date v;
          std::memcpy(&v, p, sizeof v);
          sqlite3_bind_int(s, param, v);
          break;
        }
        case FieldType::real: {
          double v;
          std::memcpy(&v, p, sizeof v);
          sqlite3_bind_double(s, param, v);
          break;
        }
      }
    }
  }

  // Fills the buffer from a full row (columns as all_columns()).
  void read_row(sqlite3_stmt* s) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      const FieldDesc& f = layout.fields[i];
      unsigned char* p = buf + f.offset;
      int col = 1 + static_cast<int>(i);
      switch (f.type) {
        case FieldType::text: {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
          const std::string_view utf8(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
          std::memset(p, ' ', f.width);
          // Printable ASCII is the same in both code pages: most texts are
          // copied as they are, without a conversion.
          const auto printable = [](char c) { return c >= 0x20 && c < 0x7f; };
          if (utf8.size() <= f.width && std::all_of(utf8.begin(), utf8.end(), printable)) {
            std::memcpy(p, utf8.data(), utf8.size());
          } else {
            const std::string text = cp437::from_utf8(utf8);
            std::memcpy(p, text.data(), std::min(text.size(), f.width));
          }
          break;
        }
        case FieldType::int16: {
          auto v = static_cast<std::int16_t>(sqlite3_column_int(s, col));
          std::memcpy(p, &v, sizeof v);
          break;
        }
        case FieldType::date: {
          Date v = sqlite3_column_int(s, col);
          std::memcpy(p, &v, sizeof v);
          break;
        }
        case FieldType::real: {
          double v = sqlite3_column_double(s, col);
          std::memcpy(p, &v, sizeof v);
          break;
        }
      }
    }
  }

  static std::string column_blob(sqlite3_stmt* s, int col) {
    const void* b = sqlite3_column_blob(s, col);
    return {static_cast<const char*>(b), static_cast<std::size_t>(sqlite3_column_bytes(s, col))};
  }

  // -- seeking -------------------------------------------------------------

  // Moves the position to the entry `offset` places from the first that
  // satisfies `where` (in descending order when `descending`).
  Found seek(Where where, bool descending, std::int64_t offset, const std::string& b) {
    if (!read_begun()) return Found::failed;
    sqlite3_stmt* s = seek_stmt(order, where, descending, false);
    if (!s) return Found::failed;
    InUse use(s);
    if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, offset);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return Found::no;
    if (rc != SQLITE_ROW) {
      disk_failure(rc);
      return Found::failed;
    }
    bound = column_blob(s, 0);
    pos = Pos::on;
    return Found::yes;
  }

  // Whether any entry satisfies `where` (the position does not move).
  Found probe(Where where, const std::string& b) {
    if (!read_begun()) return Found::failed;
    sqlite3_stmt* s = seek_stmt(order, where, where == Where::before, false);
    if (!s) return Found::failed;
    InUse use(s);
    if (where != Where::none) sqlite3_bind_blob(s, 1, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, 0);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return Found::yes;
    if (rc == SQLITE_DONE) return Found::no;
    disk_failure(rc);
    return Found::failed;
  }

  // The condition that selects the entries after the position.
  Where ahead() const { return pos == Pos::on ? Where::after : pos == Pos::between ? Where::at_or_after : Where::none; }

  // Reads the entry after (before) the position; it becomes current. The
  // read searches the index from the position, unless the last operation on
  // this file was a read in the same direction whose statement still stands
  // on the current entry (the cursor): then the statement is stepped on.
  // That is the same entry, as anything that could change the answer (a
  // positioning, a write to any file, the end of the transaction) stops the
  // cursor first.
  void read_step(bool forward) {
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
      s = seek_stmt(order, where, !forward, true);
      if (!s) return;
      if (where != Where::none) {
        sqlite3_bind_blob(s, 1, bound.data(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
      }
    }
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      read_row(s);
      ptr = sqlite3_column_int64(s, 0);
      const int key_col = 1 + static_cast<int>(layout.fields.size()) + order;
      bound.assign(static_cast<const char*>(sqlite3_column_blob(s, key_col)),
                   static_cast<std::size_t>(sqlite3_column_bytes(s, key_col)));
      pos = Pos::on;
      // Outside a transaction a standing statement would keep the file
      // locked until the next read: it is kept only inside one.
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
    else disk_failure(rc);
  }

  void skip(int n) {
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

  bool at_end() {
    if (!is_open || count == 0) return true;
    switch (pos) {
      case Pos::start:
      case Pos::front: return false;
      case Pos::on: return probe(Where::after, bound) == Found::no;
      case Pos::between: return probe(Where::at_or_after, bound) == Found::no;
    }
    return false;
  }

  bool at_beginning() {
    if (!is_open || count == 0) return true;
    switch (pos) {
      case Pos::start: return false;
      case Pos::front: return true;
      case Pos::on:
      case Pos::between: return probe(Where::before, bound) == Found::no;
    }
    return false;
  }

  // -- reads by value and number -------------------------------------------

  void get_by_key(KeyId key) {
    if (not_open()) return;
    cursor.stop();
    if (key < 0 || static_cast<std::size_t>(key) >= layout.keys.size()) {
      set_error(file_error::not_found);
      return;
    }
    if (!read_begun()) return;
    const KeyDesc& k = layout.keys[key];
    std::string lo = key_value(k);
    std::string hi = lo;
    if (k.duplicates) hi.append(8, '\xff');
    sqlite3_stmt* s = prepare(static_cast<std::size_t>(10 + key), [&] {
      std::string kc = quoted(key_column(k));
      return "SELECT " + all_columns() + " FROM " + table + " WHERE " + kc + " >= ?1 AND " + kc + " <= ?2 ORDER BY " +
             kc + " LIMIT 1";
    });
    if (!s) return;
    InUse use(s);
    sqlite3_bind_blob(s, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_STATIC);
    land_on_row(s, file_error::not_found);
  }

  void get_by_number(RecordNumber n) {
    if (not_open()) return;
    cursor.stop();
    if (!read_begun()) return;
    sqlite3_stmt* s = prepare(
        1, [&] { return "SELECT " + all_columns() + " FROM " + table + " WHERE " + quoted(kRecordColumn) + " = ?1"; });
    if (!s) return;
    InUse use(s);
    sqlite3_bind_int64(s, 1, n);
    land_on_row(s, file_error::not_available);
  }

  // Steps a full-row SELECT: the row read becomes current in the order of
  // the selected key.
  void land_on_row(sqlite3_stmt* s, int missing) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
      set_error(missing);
      return;
    }
    if (rc != SQLITE_ROW) {
      disk_failure(rc);
      return;
    }
    read_row(s);
    ptr = sqlite3_column_int64(s, 0);
    bound = column_blob(s, 1 + static_cast<int>(layout.fields.size()) + order);
    pos = Pos::on;
    ok();
  }

  // -- writes --------------------------------------------------------------

  // A write that must not touch the file: the engine's batch is lost, or a
  // test asked for this write to fail.
  bool write_refused() {
    if (engine.impl_->batch_lost) {
      set_error(file_error::disk_failure, file_name() + ": the batch was rolled back");
      return true;
    }
    int code = 0;
    if (!engine.take_injected_write_error(&code)) return false;
    set_error(code);
    return true;
  }

  // Runs a step of a write; false after a failure (already reported).
  // A unique-key refusal is reported as error 40.
  bool step_write(sqlite3_stmt* s, bool* duplicate) {
    int rc = sqlite3_step(s);
    while (rc == SQLITE_ROW) rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return true;
    if (!is_disk_failure(rc)) {
      *duplicate = true;
      return false;
    }
    sqlite3_reset(s);
    disk_failure(rc);
    return false;
  }

  bool exec(const char* sql) {
    int rc = sqlite3_exec(engine.db(), sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    disk_failure(rc);
    return false;
  }

  void add() {
    if (not_open() || write_refused()) return;
    before_write();
    const auto& keys = layout.keys;
    int n = static_cast<int>(layout.fields.size());
    // The insert sets the unique keys; the keys with duplicates need the new
    // record number and are set by an update in the same savepoint.
    sqlite3_stmt* ins = prepare(2, [&] {
      std::string cols, params;
      for (int i = 0; i < n; ++i) {
        cols += (i ? ", " : "") + quoted(layout.fields[i].name);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
      }
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].duplicates) continue;
        cols += ", " + quoted(key_column(keys[k]));
        params += ", ?" + std::to_string(n + 1 + static_cast<int>(k));
      }
      return "INSERT INTO " + table + " (" + cols + ") VALUES (" + params + ")";
    });
    if (!ins) return;
    bool has_duplicates = false;
    for (const auto& k : keys) has_duplicates = has_duplicates || k.duplicates;
    sqlite3_stmt* upd = nullptr;
    if (has_duplicates) {
      upd = prepare(3, [&] {
        std::string set;
        for (std::size_t k = 0; k < keys.size(); ++k) {
          if (!keys[k].duplicates) continue;
          set += (set.empty() ? "" : ", ") + quoted(key_column(keys[k])) + " = ?" + std::to_string(k + 2);
        }
        return "UPDATE " + table + " SET " + set + " WHERE " + quoted(kRecordColumn) + " = ?1";
      });
      if (!upd) return;
    }

    if (!exec("SAVEPOINT qv_add")) return;
    bool duplicate = false;
    RecordNumber recno = 0;
    {
      InUse use(ins);
      bind_fields(ins, 1);
      std::vector<std::string> values(keys.size());
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].duplicates) continue;
        values[k] = key_value(keys[k]);
        sqlite3_bind_blob(ins, n + 1 + static_cast<int>(k), values[k].data(), static_cast<int>(values[k].size()),
                          SQLITE_STATIC);
      }
      if (!step_write(ins, &duplicate) && !duplicate) return;
      recno = sqlite3_last_insert_rowid(engine.db());
    }
    if (!duplicate && upd) {
      InUse use(upd);
      sqlite3_bind_int64(upd, 1, recno);
      std::vector<std::string> values(keys.size());
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!keys[k].duplicates) continue;
        values[k] = stored_key(keys[k], recno);
        sqlite3_bind_blob(upd, static_cast<int>(k) + 2, values[k].data(), static_cast<int>(values[k].size()),
                          SQLITE_STATIC);
      }
      if (!step_write(upd, &duplicate) && !duplicate) return;
    }
    if (duplicate) {
      if (!exec("ROLLBACK TO qv_add") || !exec("RELEASE qv_add")) return;
      set_error(file_error::duplicate_key);
      return;
    }
    if (!exec("RELEASE qv_add")) return;
    ++count;
    ptr = recno;
    bound = stored_key(keys[order], recno);
    pos = Pos::on;
    ok();
  }

  void put() {
    if (not_open() || write_refused()) return;
    before_write();
    if (ptr == 0) {
      set_error(file_error::not_available);
      return;
    }
    const auto& keys = layout.keys;
    int n = static_cast<int>(layout.fields.size());
    sqlite3_stmt* s = prepare(4, [&] {
      std::string set;
      for (int i = 0; i < n; ++i) set += (i ? ", " : "") + quoted(layout.fields[i].name) + " = ?" + std::to_string(i + 1);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        set += ", " + quoted(key_column(keys[k])) + " = ?" + std::to_string(n + 1 + static_cast<int>(k));
      }
      return "UPDATE " + table + " SET " + set + " WHERE " + quoted(kRecordColumn) + " = ?" +
             std::to_string(n + 1 + static_cast<int>(keys.size()));
    });
    if (!s) return;
    InUse use(s);
    bind_fields(s, 1);
    std::vector<std::string> values(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      values[k] = stored_key(keys[k], ptr);
      sqlite3_bind_blob(s, n + 1 + static_cast<int>(k), values[k].data(), static_cast<int>(values[k].size()),
                        SQLITE_STATIC);
    }
    sqlite3_bind_int64(s, n + 1 + static_cast<int>(keys.size()), ptr);
    bool duplicate = false;
    if (!step_write(s, &duplicate)) {
      if (duplicate) set_error(file_error::duplicate_key);
      return;
    }
    if (sqlite3_changes(engine.db()) == 0) {
      set_error(file_error::not_available);
      return;
    }
    bound = std::move(values[order]);
    pos = Pos::on;
    ok();
  }

  void erase() {
    if (not_open() || write_refused()) return;
    before_write();
    if (ptr == 0) {
      set_error(file_error::not_available);
      return;
    }
    sqlite3_stmt* s = prepare(static_cast<std::size_t>(20 + order), [&] {
      return "DELETE FROM " + table + " WHERE " + quoted(kRecordColumn) + " = ?1 RETURNING " +
             quoted(key_column(layout.keys[order]));
    });
    if (!s) return;
    InUse use(s);
    sqlite3_bind_int64(s, 1, ptr);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
      set_error(file_error::not_available);
      return;
    }
    if (rc != SQLITE_ROW) {
      disk_failure(rc);
      return;
    }
    std::string deleted = column_blob(s, 0);
    rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
      sqlite3_reset(s);
      disk_failure(rc);
      return;
    }
    --count;
    ptr = 0;
    bound = std::move(deleted);
    pos = Pos::between;
    ok();
  }

  void clear() {
    for (const auto& f : layout.fields) {
      unsigned char* p = buf + f.offset;
      switch (f.type) {
        case FieldType::text: std::memset(p, ' ', f.width); break;
        case FieldType::int16: {
          std::int16_t z = 0;
          std::memcpy(p, &z, sizeof z);
          break;
        }
        case FieldType::date: {
          Date z = 0;
          std::memcpy(p, &z, sizeof z);
          break;
        }
        case FieldType::real: {
          double z = 0;
          std::memcpy(p, &z, sizeof z);
          break;
        }
      }
    }
  }

  // -- open and create -----------------------------------------------------

  // An empty directory name is the current directory.
  std::string path() const { return engine.dir().empty() ? file_name() : engine.dir() + "/" + file_name(); }
  std::string directory() const { return engine.dir().empty() ? "." : engine.dir(); }

  void refuse(int code, const std::string& why) {
    open_error = code;
    open_detail = file_name() + ": " + why;
    set_error(code, open_detail);
  }

  // Looks at the file's first 100 bytes; false (with the error set) when
  // the file is not one of ours or cannot be read.
  bool check_header() {
    struct stat st {};
    if (::stat(path().c_str(), &st) != 0) {
      if (errno == ENOENT) refuse(file_error::file_not_found, "no such file");
      else refuse(file_error::access_denied, std::strerror(errno));
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      refuse(file_error::not_our_file, "not a regular file");
      return false;
    }
    int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      refuse(file_error::access_denied, std::strerror(errno));
      return false;
    }
    std::array<unsigned char, 100> h{};
    std::size_t got = 0;
    while (got < h.size()) {
      ssize_t r = ::read(fd, h.data() + got, h.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        int e = errno;
        ::close(fd);
        refuse(file_error::damaged, std::string("header unreadable: ") + std::strerror(e));
        return false;
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    static const char magic[] = "SQLite format 3";  // with its terminating 0
    if (got == 0) {
      refuse(file_error::not_our_file, "empty file");
      return false;
    }
    if (got < sizeof magic || std::memcmp(h.data(), magic, sizeof magic) != 0) {
      refuse(file_error::not_our_file, "not a database");
      return false;
    }
    if (got < h.size()) {
      refuse(file_error::damaged, "header cut short");
      return false;
    }
    unsigned page = (unsigned{h[16]} << 8) | h[17];
    if (page == 1) page = 65536;
    if (page < 512 || (page & (page - 1)) != 0) {
      refuse(file_error::damaged, "bad page size in header");
      return false;
    }
    if (be32(&h[68]) != kApplicationId) {
      refuse(file_error::not_our_file, "belongs to another application");
      return false;
    }
    if (be32(&h[60]) != kUserVersion) {
      refuse(file_error::not_our_file, "unknown format version " + std::to_string(be32(&h[60])));
      return false;
    }
    return true;
  }

  // Maps an SQLite failure met while opening to 46/47 (or 5).
  void refuse_sqlite(int rc, const std::string& msg) {
    switch (rc & 0xff) {
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB: refuse(file_error::damaged, msg); break;
      case SQLITE_PERM:
      case SQLITE_READONLY:
      case SQLITE_CANTOPEN:
      case SQLITE_BUSY:
      case SQLITE_LOCKED: refuse(file_error::access_denied, msg); break;
      default: refuse(file_error::disk_failure, msg); break;
    }
  }

  // One value of a PRAGMA or query with no parameters.
  int query_int(const std::string& sql, std::int64_t* out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(engine.db(), sql.c_str(), -1, &s, nullptr);
    Stmt owner(s);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      *out = sqlite3_column_int64(s, 0);
      return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Checks that the attached file holds our table, its columns and a unique
  // index on every key column. Returns an SQLite code; `why` is set when the
  // schema does not match.
  int check_schema(std::string* why) {
    sqlite3* db = engine.db();
    std::string tname(layout.prefix);
    std::vector<std::pair<std::string, std::string>> columns;  // name, type
    bool record_pk = false;
    {
      sqlite3_stmt* s = nullptr;
      int rc = sqlite3_prepare_v2(db, "SELECT name, upper(type), pk FROM pragma_table_info(?1, ?2)", -1, &s, nullptr);
      Stmt owner(s);
      if (rc != SQLITE_OK) return rc;
      sqlite3_bind_text(s, 1, tname.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        if (name == kRecordColumn && type == "INTEGER" && sqlite3_column_int(s, 2) == 1) record_pk = true;
        columns.emplace_back(name, type);
      }
      if (rc != SQLITE_DONE) return rc;
    }
    if (columns.empty()) {
      *why = "no table " + tname;
      return SQLITE_OK;
    }
    if (!record_pk) {
      *why = "table " + tname + " has no record number column";
      return SQLITE_OK;
    }
    auto has_column = [&](const std::string& name) {
      for (const auto& c : columns) {
        if (c.first == name) return true;
      }
      return false;
    };
    for (const auto& f : layout.fields) {
      if (!has_column(std::string(f.name))) {
        *why = "table " + tname + " has no column " + std::string(f.name);
        return SQLITE_OK;
      }
    }
    // Unique single-column indexes of the table, by column.
    std::vector<std::string> indexed;
    {
      sqlite3_stmt* s = nullptr;
      int rc = sqlite3_prepare_v2(db,
                                  "SELECT ii.name FROM pragma_index_list(?1, ?2) AS il, "
                                  "pragma_index_info(il.name, ?2) AS ii WHERE il.\"unique\" = 1 "
                                  "GROUP BY il.name HAVING count(*) = 1",
                                  -1, &s, nullptr);
      Stmt owner(s);
      if (rc != SQLITE_OK) return rc;
      sqlite3_bind_text(s, 1, tname.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        if (t) indexed.emplace_back(reinterpret_cast<const char*>(t));
      }
      if (rc != SQLITE_DONE) return rc;
    }
    for (const auto& k : layout.keys) {
      std::string col = key_column(k);
      if (!has_column(col)) {
        *why = "table " + tname + " has no column " + col;
        return SQLITE_OK;
      }
      bool found = false;
      for (const auto& i : indexed) found = found || i == col;
      if (!found) {
        *why = "no unique index on " + col;
        return SQLITE_OK;
      }
    }
    return SQLITE_OK;
  }

  // Opens or attaches the file; on any refusal it is closed again and the
  // error is set.
  bool attach() {
    Engine::Impl& e = *engine.impl_;
    std::string uri = file_uri(path(), e.vfs);
    if (!e.db) {
      sqlite3* db = nullptr;
      int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                               nullptr);
      if (rc != SQLITE_OK) {
        refuse_sqlite(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
      }
      sqlite3_extended_result_codes(db, 1);
      // Another program reading the files (a backup, a query) holds its lock
      // only briefly: wait for it rather than fail the write.
      sqlite3_busy_timeout(db, 5000);
      e.db = db;
      schema = "main";
    } else {
      schema = std::string(layout.prefix);
      sqlite3_stmt* s = nullptr;
      std::string sql = "ATTACH DATABASE ?1 AS " + quoted(schema);
      int rc = sqlite3_prepare_v2(e.db, sql.c_str(), -1, &s, nullptr);
      Stmt owner(s);
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
      }
      if (rc != SQLITE_DONE) {
        refuse_sqlite(rc, sqlite3_errmsg(e.db));
        return false;
      }
    }
    table = quoted(schema) + "." + quoted(layout.prefix);
    return true;
  }

  void detach() {
    Engine::Impl& e = *engine.impl_;
    stmts.clear();
    if (schema == "main") {
      sqlite3_close_v2(e.db);
      e.db = nullptr;
    } else if (!schema.empty()) {
      std::string sql = "DETACH DATABASE " + quoted(schema);
      sqlite3_exec(e.db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    schema.clear();
  }

  void open() {
    if (is_open) {
      ok();
      return;
    }
    if (engine.in_batch()) {
      set_error(file_error::access_denied, file_name() + ": opened inside a batch");
      return;
    }
    // A file is attached outside any transaction.
    engine.impl_->pause_read();
    if (!check_header() || !attach()) return;
    sqlite3* db = engine.db();
    auto fail = [&](int rc) {
      std::string msg = sqlite3_errmsg(db);
      detach();
      refuse_sqlite(rc, msg);
    };
    std::int64_t app = 0, version = 0;
    std::string q = quoted(schema);
    // Read again through SQLite: a hot journal may have been rolled back.
    int rc = query_int("PRAGMA " + q + ".application_id", &app);
    if (rc == SQLITE_OK) rc = query_int("PRAGMA " + q + ".user_version", &version);
    if (rc != SQLITE_OK) return fail(rc);
    if (app != static_cast<std::int64_t>(kApplicationId) || version != kUserVersion) {
      detach();
      refuse(file_error::not_our_file, "belongs to another application");
      return;
    }
    std::string why;
    rc = check_schema(&why);
    if (rc != SQLITE_OK) return fail(rc);
    if (!why.empty()) {
      detach();
      refuse(file_error::not_our_file, why);
      return;
    }
    if (sqlite3_db_readonly(db, schema.c_str()) == 1) {
      detach();
      refuse(file_error::access_denied, "read-only");
      return;
    }
    std::int64_t ignored = 0;
    rc = query_int("PRAGMA " + q + ".journal_mode = DELETE", &ignored);
    if (rc == SQLITE_OK) rc = query_int("PRAGMA " + q + ".synchronous = EXTRA", &ignored);
    std::int64_t n = 0;
    if (rc == SQLITE_OK) rc = query_int("SELECT count(*) FROM " + table, &n);
    if (rc != SQLITE_OK) return fail(rc);
    count = n;
    is_open = true;
    open_error = 0;
    open_detail.clear();
    engine.impl_->counts.emplace_back(&count, count);
    engine.impl_->cursors.push_back(&cursor);
    order = 0;
    pos = Pos::start;
    bound.clear();
    ptr = 0;
    ok();
  }

  std::string create_sql() const {
    std::string t = quoted(layout.prefix);
    std::string sql = "CREATE TABLE " + t + " (" + quoted(kRecordColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& f : layout.fields) {
      sql += ", " + quoted(f.name) + (f.type == FieldType::text   ? " TEXT NOT NULL"
                                      : f.type == FieldType::real ? " REAL NOT NULL"
                                                                  : " INTEGER NOT NULL");
    }
    for (const auto& k : layout.keys) sql += ", " + quoted(key_column(k)) + " BLOB";
    sql += ");\n";
    for (const auto& k : layout.keys) {
      sql += "CREATE UNIQUE INDEX " + quoted(std::string(layout.prefix) + "_" + std::string(k.name)) + " ON " + t +
             " (" + quoted(key_column(k)) + ");\n";
    }
    return sql;
  }

  // Builds the empty file under a temporary name beside it, makes it
  // durable, then links it in under its own name, which fails rather than
  // replace a file that appeared meanwhile.
  void create() {
    if (is_open) {
      set_error(file_error::access_denied, file_name() + ": already open");
      return;
    }
    struct stat st {};
    if (::lstat(path().c_str(), &st) == 0) {
      set_error(file_error::access_denied, file_name() + ": file exists");
      return;
    }
    std::string tmp = path() + ".new-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
      create_failed(file_error::disk_failure, std::strerror(errno), "");
      return;
    }
    ::fchmod(fd, 0644);
    ::close(fd);

    sqlite3* db = nullptr;
    std::string uri = file_uri(tmp, engine.impl_->vfs);
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    std::string sql = "PRAGMA journal_mode = MEMORY;\nPRAGMA application_id = " + std::to_string(kApplicationId) +
                      ";\nPRAGMA user_version = " + std::to_string(kUserVersion) + ";\nBEGIN;\n" + create_sql() +
                      "COMMIT;\n";
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    std::string msg = rc == SQLITE_OK ? "" : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    int close_rc = sqlite3_close_v2(db);
    if (rc == SQLITE_OK && close_rc != SQLITE_OK) {
      rc = close_rc;
      msg = sqlite3_errstr(rc);
    }
    if (rc != SQLITE_OK) {
      create_failed(failure_code(rc), msg, tmp);
      return;
    }
    if (!fsync_path(tmp, false)) {
      create_failed(file_error::disk_failure, std::string("sync: ") + std::strerror(errno), tmp);
      return;
    }
    int linked = ::link(tmp.c_str(), path().c_str());
    if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
      // A file system without hard links: a rename that refuses to replace.
      linked = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path().c_str(), RENAME_NOREPLACE);
    }
    if (linked != 0) {
      int e = errno;
      ::unlink(tmp.c_str());
      if (e == EEXIST) set_error(file_error::access_denied, file_name() + ": file exists");
      else create_failed(file_error::disk_failure, std::strerror(e), "");
      return;
    }
    ::unlink(tmp.c_str());
    if (!fsync_path(directory(), true)) {
      create_failed(file_error::disk_failure, std::string("sync directory: ") + std::strerror(errno), "");
      return;
    }
    open();
  }

  void create_failed(int code, const std::string& why, const std::string& tmp) {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    set_error(code, file_name() + ": " + why);
    engine.report_disk_failure(err, err_text);
  }

  void close() {
    if (!is_open) return;
    auto& counts = engine.impl_->counts;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (counts[i].first == &count) {
        counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    cursor.stop();
    auto& cursors = engine.impl_->cursors;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), &cursor), cursors.end());
    stmts.clear();
    is_open = false;
  }
};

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
  return {impl_->order, static_cast<int>(impl_->pos), impl_->bound, impl_->ptr};
}

void KeyedFile::restore(const Position& p) {
  if (impl_->not_open()) return;
  impl_->cursor.stop();
  impl_->order = p.order;
  impl_->pos = static_cast<Impl::Pos>(p.pos);
  impl_->bound = p.bound;
  impl_->ptr = p.ptr;
  impl_->ok();
}

void KeyedFile::set_at(KeyId key) {
  if (impl_->not_open()) return;
  impl_->cursor.stop();
  if (key >= 0 && static_cast<std::size_t>(key) < impl_->layout.keys.size()) impl_->order = key;
  impl_->bound = impl_->key_value(impl_->layout.keys[impl_->order]);
  impl_->pos = Impl::Pos::between;
  impl_->ok();
}

void KeyedFile::next() { impl_->read_step(true); }
void KeyedFile::previous() { impl_->read_step(false); }
void KeyedFile::skip(int n) { impl_->skip(n); }
bool KeyedFile::eof() { return impl_->at_end(); }
bool KeyedFile::bof() { return impl_->at_beginning(); }

void KeyedFile::get(KeyId key) { impl_->get_by_key(key); }
void KeyedFile::get(RecordNumber n) { impl_->get_by_number(n); }
RecordNumber KeyedFile::pointer() const { return impl_->ptr; }
std::int64_t KeyedFile::records() const { return impl_->is_open ? impl_->count : 0; }

void KeyedFile::add() { impl_->add(); }
void KeyedFile::put() { impl_->put(); }
void KeyedFile::erase() { impl_->erase(); }
void KeyedFile::clear() { impl_->clear(); }

int KeyedFile::error_code() const { return impl_->err; }
std::string_view KeyedFile::error() const { return impl_->err_text; }
