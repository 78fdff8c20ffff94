#pragma once
/// Small helpers over the SQLite C API that the keyed-file engine shares: a
/// statement that finalizes itself, a guard that resets one after use,
/// identifier quoting, the file: URI of a path, what a result code that is a
/// failure means, and syncing a path to disk.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

/// A prepared statement, finalized with its owner.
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

/// Resets a statement when the use of it ends, however it ends.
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

/// An SQL identifier in double quotes, inner quotes doubled.
std::string quoted(std::string_view id);

/// A file: URI for a path, opened read-write, through `vfs` when not empty.
/// Every byte outside the unreserved set is escaped, so no character of the
/// directory name can be read as a URI parameter.
std::string file_uri(const std::string& path, const std::string& vfs);

/// Whether a result code is a failure (of the disk, of SQLite itself, a lock
/// another program holds, a damaged file) rather than an answer: a
/// unique-key refusal is not one.
bool is_failure(int rc);

/// Whether a result code says that another program held a lock on the file
/// for longer than the wait: the file is in use, nothing failed.
bool is_busy(int rc);

/// The file error of a failure: 49 for a file another program holds locked,
/// 47 for a damaged one, 90 for a full disk, else 91.
int failure_code(int rc);

/// What SQLite says of the last failure on `db` (or of `rc`, without one),
/// in the user's words where SQLite's are misleading: a write refused by
/// the process's limit on file sizes (`ulimit -f`, EFBIG) is "FILE SIZE
/// LIMIT", not "disk I/O error".
std::string failure_detail(sqlite3* db, int rc);

/// One value of a PRAGMA or query with no parameters (left alone when it
/// returns no row). Returns an SQLite code.
int query_int(sqlite3* db, const std::string& sql, std::int64_t* out);

/// fsync of a file or directory; false (errno set) when it fails.
bool fsync_path(const std::string& path, bool directory);
