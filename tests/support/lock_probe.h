#pragma once
/// Other programs' locks on a data file, seen from a connection of their
/// own: what a writer committing gets (`lock_exclusively`: SQLITE_BUSY while
/// anyone holds a lock on the file, SQLITE_OK when nothing does), and a lock
/// held as the sqlite3 shell holds one (`HeldLock`).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

inline int lock_exclusively(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

/// A lock on a file held by another connection until `release()` or the
/// end of the object: `exclusive` as after BEGIN EXCLUSIVE (nobody else
/// reads or writes), `write` as after BEGIN IMMEDIATE (others read, nobody
/// else writes), `read` as a query left open (others read and write, but
/// nobody commits a write).
class HeldLock {
 public:
  enum Kind { exclusive, write, read };

  HeldLock(const std::string& path, Kind kind) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const char* sql = kind == exclusive ? "BEGIN EXCLUSIVE"
                      : kind == write   ? "BEGIN IMMEDIATE"
                                        : "BEGIN; SELECT count(*) FROM sqlite_schema";
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};
