// Opening a keyed file on the engine (after the checks that it is ours and
// whole, file_check.h), creating it (atomic_create.h), and closing it.

#include <algorithm>
#include <string>

#include "data/atomic_create.h"
#include "data/file_check.h"
#include "data/keyed_file_impl.h"
#include "data/sqlite_util.h"

// An empty directory name is the current directory.
std::string KeyedFile::Impl::path() const {
  return engine.dir().empty() ? file_name() : engine.dir() + "/" + file_name();
}
std::string KeyedFile::Impl::directory() const { return engine.dir().empty() ? "." : engine.dir(); }

// Every later operation reports the refusal again, until an open succeeds.
void KeyedFile::Impl::refuse(int code, const std::string& why) {
  // Only open() comes here, and its last steps clear both fields again. create() and an open
  // inside a batch call set_error instead, which leaves the stored refusal as it was.
  open_error = code;
  open_detail = file_name() + ": " + why;
  set_error(code, open_detail);
}

void KeyedFile::Impl::detach() {
  // The prepared statements go first, since SQLite does not detach a database that a statement is
  // still reading.
  stmts.clear();
  engine.impl_->detach(schema);
  schema.clear();
}

void KeyedFile::Impl::open() {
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
  Refusal refusal;
  // The directory is checked first, so its refusal is the one reported even when the file is
  // missing as well.
  if (!check_directory(directory(), &refusal) || !check_header(path(), &refusal)) {
    return refuse(refusal.code, refusal.why);
  }
  std::string msg;
  int rc = engine.impl_->attach(path(), layout.prefix, &schema, &msg);
  if (rc != SQLITE_OK) return refuse(open_failure_code(rc), msg);
  sqlite3* db = engine.db();
  auto fail = [&](int code) {
    // The message is copied before detach(), whose own calls on the same connection would replace
    // it.
    std::string text = sqlite3_errmsg(db);
    detach();
    refuse(open_failure_code(code), text);
  };
  // Two results come back: rc for an SQLite call that failed, and refusal for a check that ran and
  // turned the file down with its own text.
  rc = check_attached(db, schema, layout, engine.impl_->quick_check_limit, &refusal);
  if (rc != SQLITE_OK) return fail(rc);
  if (refusal.code != 0) {
    detach();
    return refuse(refusal.code, refusal.why);
  }
  const std::string table = quoted(schema) + "." + quoted(layout.prefix);
  std::int64_t n = 0;
  rc = engine.impl_->make_durable(schema);
  if (rc == SQLITE_OK) rc = query_int(db, "SELECT count(*) FROM " + table, &n);
  if (rc != SQLITE_OK) return fail(rc);
  stmts.open(db, table);
  count = n;
  is_open = true;
  open_error = 0;
  open_detail.clear();
  // The engine now holds pointers into this object, so close() has to take both out before the
  // object goes; the destructor calls it.
  engine.impl_->counts.emplace_back(&count, count);
  engine.impl_->cursors.push_back(&cursor);
  order = 0;
  pos = Pos::start;
  bound.clear();
  set_pointer(0);
  ok();
}

void KeyedFile::Impl::create() {
  if (is_open) {
    set_error(file_error::access_denied, file_name() + ": already open");
    return;
  }
  // A directory that takes no file is no failure of the disk.
  Refusal refusal;
  if (!check_directory(directory(), &refusal)) {
    set_error(refusal.code, file_name() + ": " + refusal.why);
    return;
  }
  const CreateOutcome made = create_file(path(), directory(), engine.impl_->vfs, layout);
  if (made.code != 0) {
    set_error(made.code, file_name() + ": " + made.why);
    // The error is set first because the handler is passed err and err_text, and it may throw.
    if (made.disk_failure) engine.report_disk_failure(err, err_text);
    return;
  }
  // What create() reports in the end is the outcome of this open.
  open();
}

void KeyedFile::Impl::close() {
  if (!is_open) return;
  auto& counts = engine.impl_->counts;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The entry is found by the address of this file's count, as two files may well hold the same
    // number of records.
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
