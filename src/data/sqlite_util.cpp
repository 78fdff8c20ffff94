/*
 * Turns names and paths into text that SQLite reads back as the same bytes, and sorts its result
 * codes into answers and file errors. Nothing is kept between calls. The sorting goes by a code's
 * low byte, since the higher bits only refine the primary code. query_int returns codes of the
 * same kind, with a row and no row both reduced to SQLITE_OK.
 */
#include "data/sqlite_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "data/file_error.h"

std::string quoted(std::string_view id) {
  std::string q = "\"";
  for (char c : id) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string file_uri(const std::string& path, const std::string& vfs) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  // Unsigned bytes keep isalnum defined and the shift below within 0 to 15: a space, 32, gives the
  // indexes 2 and 0 and so %20.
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

bool is_failure(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return false;
    case SQLITE_CONSTRAINT:
      // The full code is compared here, so a NOT NULL or CHECK refusal still counts as a failure.
      return rc != SQLITE_CONSTRAINT_UNIQUE && rc != SQLITE_CONSTRAINT_PRIMARYKEY;
    default:
      return true;
  }
}

// SQLITE_LOCKED is not one: it is a conflict inside this program's own
// connection, which no other program lets go of.
bool is_busy(int rc) { return (rc & 0xff) == SQLITE_BUSY; }

int failure_code(int rc) {
  if (is_busy(rc)) return file_error::in_use;
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return file_error::damaged;
    case SQLITE_FULL: return file_error::disk_full;
    default: return file_error::disk_failure;
  }
}

std::string failure_detail(sqlite3* db, int rc) {
  if (db == nullptr) return sqlite3_errstr(rc);
  if (sqlite3_system_errno(db) == EFBIG) return "FILE SIZE LIMIT";
  return sqlite3_errmsg(db);
}

int query_int(sqlite3* db, const std::string& sql, std::int64_t* out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  // Each return below finalizes the statement through this owner; after a failed prepare s is
  // null, which sqlite3_finalize ignores.
  Stmt owner(s);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    *out = sqlite3_column_int64(s, 0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool fsync_path(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
