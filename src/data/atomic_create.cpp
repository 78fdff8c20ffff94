/*
 * Turns a layout into an SQL script, runs it on a uniquely named temporary file and publishes the
 * result with a hard link. SQLite must have closed the file before it is synced, and the sync must
 * come before the link, so the final name never shows unsynced contents. Errors travel back as a
 * `CreateOutcome`; nothing here calls the failure handler.
 */
#include "data/atomic_create.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "data/file_error.h"
#include "data/file_format.h"
#include "data/sqlite_util.h"

namespace {

// Key columns may be NULL, unlike the fields: a unique index in SQLite takes any number of NULLs
// but refuses a second equal key.
std::string create_sql(const Layout& layout) {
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

// An empty `tmp` means there is no temporary file to remove. Callers build `why` first, so its
// errno text predates the unlink.
CreateOutcome failed(int code, const std::string& why, const std::string& tmp) {
  if (!tmp.empty()) ::unlink(tmp.c_str());
  return {code, why, true};
}

}  // namespace

CreateOutcome create_file(const std::string& path, const std::string& directory, const std::string& vfs,
                          const Layout& layout) {
  struct stat st {};
  // lstat also finds a dangling symbolic link. This is only an early answer: a file appearing
  // later is caught by the link.
  if (::lstat(path.c_str(), &st) == 0) return {file_error::access_denied, "file exists", false};
  // Same directory, hence normally the same file system, which a hard link requires.
  std::string tmp = path + ".new-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return failed(file_error::disk_failure, std::strerror(errno), "");
  ::fchmod(fd, 0644);
  ::close(fd);

  sqlite3* db = nullptr;
  std::string uri = file_uri(tmp, vfs);
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
  // The journal mode is set before BEGIN because SQLite cannot change it inside a transaction.
  std::string sql = "PRAGMA journal_mode = MEMORY;\nPRAGMA application_id = " + std::to_string(kApplicationId) +
                    ";\nPRAGMA user_version = " + std::to_string(kUserVersion) + ";\nBEGIN;\n" + create_sql(layout) +
                    "COMMIT;\n";
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  // Copied before the close, which frees the connection's message.
  std::string msg = rc == SQLITE_OK ? "" : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  int close_rc = sqlite3_close_v2(db);
  if (rc == SQLITE_OK && close_rc != SQLITE_OK) {
    rc = close_rc;
    msg = sqlite3_errstr(rc);
  }
  if (rc != SQLITE_OK) return failed(failure_code(rc), msg, tmp);
  if (!fsync_path(tmp, false)) return failed(file_error::disk_failure, std::string("sync: ") + std::strerror(errno), tmp);
  int linked = ::link(tmp.c_str(), path.c_str());
  if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
    // A file system without hard links: a rename that refuses to replace.
    linked = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  }
  if (linked != 0) {
    // Saved because the unlink may overwrite errno.
    int e = errno;
    ::unlink(tmp.c_str());
    if (e == EEXIST) return {file_error::access_denied, "file exists", false};
    return failed(file_error::disk_failure, std::strerror(e), "");
  }
  ::unlink(tmp.c_str());
  if (!fsync_path(directory, true)) {
    return failed(file_error::disk_failure, std::string("sync directory: ") + std::strerror(errno), "");
  }
  return {};
}
