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
//     (duplicate key) leaves a batch intact. Only an add uses a savepoint: it
//     is an insert and, for a file with keys that allow duplicates, an update
//     of those keys (they need the new record number), and a refusal of
//     either rolls back to the savepoint; outside a batch the savepoint is
//     the add's transaction. A delete is one statement, and so is each step
//     of a rewrite (the fields alone where the row's keys stay, else the
//     whole row; the first changes the row entirely or not at all), run as
//     they are: SQLite undoes a statement that fails by itself and leaves
//     the rest of the transaction alone.
//  4. A disk failure rolls back the open transaction before the failure
//     handler runs, because the handler may end the program by throwing.
//  5. records() is kept in memory: counted once at open, moved by each
//     committed add and delete, restored when a batch is rolled back.
//  6. A run of reads (begin_read) is one deferred read transaction, begun by
//     its first read and ended by any write, batch, pause or the run's end,
//     so a write in a run still commits on its own. A read statement stays
//     standing between two reads (a file's cursor) only inside a
//     transaction; whatever may change a file, move the position or end the
//     transaction stops it first.

#include <sqlite3.h>

#include "data/engine_impl.h"
#include "data/file_error.h"
#include "data/sqlite_util.h"

void Engine::Impl::stop_cursors() {
  for (Cursor* c : cursors) c->stop();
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

void Engine::Impl::abandon_transaction() {
  stop_cursors();
  if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (batch) {
    batch = false;
    batch_lost = true;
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
    // only briefly: wait for it rather than fail the write.
    sqlite3_busy_timeout(opened, 5000);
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
