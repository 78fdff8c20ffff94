#pragma once
/// What another connection gets when it asks for a data file for itself, as
/// a writer committing must: SQLITE_BUSY while anyone holds a lock on it,
/// SQLITE_OK when nothing does.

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
