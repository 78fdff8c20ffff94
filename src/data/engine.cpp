// The engine: one SQLite connection over the data directory, to which every
// data file is attached, its batches and its runs of reads.
//
// Invariants:
//  1. The first file opened is the connection's main database and the others
//     are attached to it. Because the main database is a real file in the
//     data directory and the journal mode is a rollback journal, a
//     transaction over several files commits atomically (SQLite's super
//     journal lives beside the main file).
//  2. synchronous=EXTRA: a commit is on disk, journal deletion included,
//     before the call returns.
//  3. A write outside a batch is its own transaction, and a refused write
//     (duplicate key) leaves a batch intact. Inside a batch an add is one
//     statement (the row with its record number and every key), and so are
//     the held adds' rows, 64 to a statement. Elsewhere only an add uses a
//     savepoint: it is an insert and, for a file with keys that allow
//     duplicates, an update of those keys (they need the new record
//     number), and a refusal of either rolls back to the savepoint; outside
//     a batch the savepoint is the add's transaction. A delete is one
//     statement, and so is each step of a rewrite (the fields alone where
//     the row's keys stay, else the whole row; the first changes the row
//     entirely or not at all), run as they are: SQLite undoes a statement
//     that fails by itself and leaves the rest of the transaction alone.
//  4. A disk failure rolls back the open transaction before the failure
//     handler runs, because the handler may end the program by throwing. So
//     does a file that another program holds locked for longer than the
//     wait (SQLITE_BUSY), which is no failure: the operation is run again
//     from its start while the in-use handler asks for it, or else reports
//     49. A batch it meets inside is lost (a statement that found a lock
//     there cannot be retried on its own); its begin and its commit are
//     tried again as they stand.
//  5. records() is kept in memory: counted once at open, moved by each
//     committed add and delete, restored when a batch is rolled back.
//  6. A run of reads (begin_read) is one deferred read transaction, begun by
//     its first read and ended by any write, batch, pause or the run's end,
//     so a write in a run still commits on its own. A read statement stays
//     standing between two reads (a file's cursor) only inside a
//     transaction; whatever may change a file, move the position or end the
//     transaction stops it first.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "data/engine_impl.h"
#include "data/file_error.h"
#include "data/key_encoding.h"
#include "data/row_codec.h"
#include "data/sqlite_util.h"

namespace {

// qv_key(value, kind, width, descending, ...): the key value of the
// components given, four arguments each (the value, its FieldType, a text's
// width, 1 when it sorts from the highest down), encoded exactly as
// key_encoding.h encodes them from a record: the set operations make key
// columns with it inside one statement.
void qv_key(sqlite3_context* c, int argc, sqlite3_value** argv) {
  std::string out;
  unsigned char field[256];
  for (int i = 0; i + 3 < argc; i += 4) {
    const FieldDesc f{"", static_cast<FieldType>(sqlite3_value_int(argv[i + 1])), 0,
                      static_cast<std::size_t>(sqlite3_value_int(argv[i + 2]))};
    if (f.width > sizeof field) {
      sqlite3_result_error(c, "qv_key: text wider than a field", -1);
      return;
    }
    read_value(argv[i], f, field);
    encode_component(out, f, field, sqlite3_value_int(argv[i + 3]) != 0);
  }
  sqlite3_result_blob(c, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

}  // namespace

void Engine::Impl::stop_cursors(bool settling) {
  for (Cursor* c : cursors) c->stop(settling);
}

int Engine::Impl::ensure_read() {
  if (reads == 0 || batch || !db || !sqlite3_get_autocommit(db)) return SQLITE_OK;
  return sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
}

void Engine::Impl::pause_read() {
  stop_cursors();
  if (batch || !db || sqlite3_get_autocommit(db)) return;
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Engine::Impl::save_counts() {
  for (auto& c : counts) c.second = *c.first;
}

void Engine::Impl::restore_counts() {
  for (auto& c : counts) *c.first = c.second;
}

void Engine::Impl::abandon_transaction(int code) {
  wait_until.reset();
  // After a failure nothing more is read in the transaction.
  stop_cursors(code == file_error::none);
  if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (batch) {
    batch = false;
    batch_lost = code;
    ++rollbacks;
    restore_counts();
  }
}

int Engine::Impl::attach(const std::string& path, std::string_view prefix, std::string* schema, std::string* msg) {
  const std::string uri = file_uri(path, vfs);
  if (!db) {
    sqlite3* opened = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
      *msg = opened ? sqlite3_errmsg(opened) : sqlite3_errstr(rc);
      sqlite3_close_v2(opened);
      return rc;
    }
    sqlite3_extended_result_codes(opened, 1);
    // Another program reading the files (a backup, a query) holds its lock
    // only briefly: wait for it before counting the file as in use.
    sqlite3_busy_handler(opened, &Impl::on_busy, this);
    rc = sqlite3_create_function_v2(opened, "qv_key", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, qv_key, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      *msg = sqlite3_errmsg(opened);
      sqlite3_close_v2(opened);
      return rc;
    }
    db = opened;
    *schema = "main";
    return SQLITE_OK;
  }
  const std::string name(prefix);
  sqlite3_stmt* s = nullptr;
  const std::string sql = "ATTACH DATABASE ?1 AS " + quoted(name);
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  Stmt owner(s);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(s, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s);
  }
  if (rc != SQLITE_DONE) {
    *msg = sqlite3_errmsg(db);
    return rc;
  }
  *schema = name;
  return SQLITE_OK;
}

void Engine::Impl::detach(const std::string& schema) {
  if (schema == "main") {
    sqlite3_close_v2(db);
    db = nullptr;
  } else if (!schema.empty()) {
    const std::string sql = "DETACH DATABASE " + quoted(schema);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
}

int Engine::Impl::make_durable(const std::string& schema) {
  const std::string q = quoted(schema);
  std::int64_t ignored = 0;
  int rc = query_int(db, "PRAGMA " + q + ".journal_mode = DELETE", &ignored);
  if (rc == SQLITE_OK) rc = query_int(db, "PRAGMA " + q + ".synchronous = EXTRA", &ignored);
  return rc;
}

namespace {

// SQLite's count of the memory it holds is kept under a global mutex on
// every allocation, and nothing here reads it: turned off, an import of
// 65,534 transactions took about a tenth less time. It can be set only before SQLite starts,
// so the first engine does it; when something else started SQLite first,
// the count simply stays on.
void configure_sqlite_once() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

}  // namespace

Engine::Engine(std::string dir, std::string vfs) : impl_(std::make_unique<Impl>()) {
  configure_sqlite_once();
  impl_->dir = std::move(dir);
  impl_->vfs = std::move(vfs);
}

Engine::~Engine() {
  if (impl_->db) {
    impl_->abandon_transaction(file_error::none);
    sqlite3_close_v2(impl_->db);
  }
}

void Engine::on_disk_failure(std::function<void(int, const std::string&)> handler) {
  impl_->handler = std::move(handler);
}

void Engine::on_file_in_use(std::function<bool(const std::string& text)> handler) {
  impl_->in_use_handler = std::move(handler);
}

void Engine::wait_for_locks(int milliseconds) { impl_->lock_wait_ms = milliseconds; }

int Engine::Impl::on_busy(void* data, int tries) {
  auto* impl = static_cast<Impl*>(data);
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  // A statement's first wait, outside a batch, starts its own; inside one,
  // the batch's first wait starts the one wait of the whole batch, however
  // many statements and spills meet the lock.
  if (!impl->wait_until || (tries == 0 && !impl->batch)) {
    impl->wait_until = now + std::chrono::milliseconds(impl->lock_wait_ms);
  }
  if (now >= *impl->wait_until) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*impl->wait_until - now);
  const auto step = std::min<std::chrono::microseconds>(left, std::chrono::microseconds(tries < 10 ? 1000 : 20000));
  std::this_thread::sleep_for(step);
  return 1;
}

void Engine::quick_check_up_to(std::int64_t bytes) { impl_->quick_check_limit = bytes; }

// Begins (BEGIN IMMEDIATE) or commits (COMMIT) a batch, again for as long as
// a file is in use and the in-use handler asks for it: SQLite leaves both as
// they were when they find a lock, so they can be run again as they stand. A
// failure rolls back what was begun; a disk failure or a damaged file goes
// to the failure handler first.
bool Engine::batch_step(bool commit) {
  for (;;) {
    // The begin starts the batch's one wait; trying again starts another.
    if (!commit) impl_->wait_until.reset();
    const int rc = sqlite3_exec(impl_->db, commit ? "COMMIT" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      if (commit) impl_->wait_until.reset();
      return true;
    }
    const int code = failure_code(rc);
    // Which of the files another program holds, SQLite does not tell.
    const std::string text = std::string(file_error_text(code)) + " (" +
                             (code == file_error::in_use ? "one of the data files" : failure_detail(impl_->db, rc)) + ")";
    const bool as_it_stood = (sqlite3_get_autocommit(impl_->db) == 0) == commit;
    if (code == file_error::in_use && as_it_stood && impl_->try_again(text)) {
      impl_->wait_until.reset();
      continue;
    }
    impl_->abandon_transaction(code);
    if (code != file_error::in_use) report_disk_failure(code, text);
    return false;
  }
}

bool Engine::begin_batch() {
  if (impl_->batch || !impl_->db) return false;
  // A batch inside a run of reads: the read transaction gives way to it, and
  // the reads after the batch take a new one.
  impl_->pause_read();
  if (!batch_step(false)) return false;
  impl_->batch = true;
  impl_->batch_lost = 0;
  impl_->save_counts();
  return true;
}

bool Engine::commit_batch() {
  impl_->batch_lost = 0;
  if (!impl_->batch) return false;
  impl_->stop_cursors();
  if (!batch_step(true)) return false;
  impl_->batch = false;
  return true;
}

void Engine::rollback_batch() {
  if (impl_->batch) impl_->abandon_transaction(file_error::none);
  impl_->batch_lost = 0;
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

void Engine::pause_read() {
  if (!impl_->reads_held) impl_->pause_read();
}

void Engine::hold_reads(bool held) { impl_->reads_held = held; }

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
