#pragma once
/// What the keyed-file tests share: the three files of a test directory on
/// an engine of their own, writes and listings of records in a line, SQL run
/// on a file from outside, and the fixture of a directory with its files
/// open.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/keyed_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

/// The three files of one directory on their own engine.
struct Files {
  explicit Files(const std::string& dir, std::string vfs = "") : engine(dir, std::move(vfs)) {}

  void open_all() {
    for (KeyedFile* f : {static_cast<KeyedFile*>(&items), static_cast<KeyedFile*>(&trans),
                         static_cast<KeyedFile*>(&groups)}) {
      f->open();
      if (f->error_code() == file_error::file_not_found) f->create();
      ASSERT_EQ(f->error_code(), 0) << f->error();
    }
  }

  /// The two history files as well, as the program opens them.
  void open_history() {
    for (KeyedFile* f : {static_cast<KeyedFile*>(&history), static_cast<KeyedFile*>(&closed)}) {
      f->open();
      if (f->error_code() == file_error::file_not_found) f->create();
      ASSERT_EQ(f->error_code(), 0) << f->error();
    }
  }

  Engine engine;
  QVM m;
  QVT t;
  QVG g;
  QVH h;
  QVC c;
  DataFile<QVM> items{engine, m};
  DataFile<QVT> trans{engine, t};
  DataFile<QVG> groups{engine, g};
  DataFile<QVH> history{engine, h};
  DataFile<QVC> closed{engine, c};
};

/// The journal's buffer set to transaction `ntry`, nothing written.
inline void set_trans(Files& f, int ntry, std::string_view ref = "") {
  f.trans.clear();
  f.t.NTRY = static_cast<std::int16_t>(ntry);
  f.t.REF = ref;
  f.t.AMT = ntry * 1.5;
}

inline void add_trans(Files& f, int ntry, std::string_view ref = "") {
  set_trans(f, ntry, ref);
  f.trans.add();
  ASSERT_EQ(f.trans.error_code(), 0) << f.trans.error();
}

inline void add_group(Files& f, std::string_view desc, std::string_view unit = "EA") {
  f.groups.clear();
  f.g.DESC = desc;
  f.g.UNIT = unit;
  f.groups.add();
}

// Entry numbers of the transactions in the order of `key`, read forward.
inline std::vector<int> entries(Files& f, KeyId key) {
  std::vector<int> out;
  f.trans.set(key);
  for (f.trans.next(); f.trans.error_code() == 0; f.trans.next()) out.push_back(f.t.NTRY);
  return out;
}

inline std::vector<std::string> groups(Files& f) {
  std::vector<std::string> out;
  f.groups.set(QVG::QVGRP);
  for (f.groups.next(); f.groups.error_code() == 0; f.groups.next()) out.emplace_back(f.g.DESC.trimmed());
  return out;
}

inline std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// The table's page fill: the 18 records from the current position, or the
// last 18 when fewer follow it.
inline std::vector<int> page_fill(Files& f) {
  f.trans.skip(17);
  if (f.trans.eof()) {
    f.trans.set(QVT::QVTRN);
    f.trans.skip(-18);
  } else {
    f.trans.skip(-17);
  }
  std::vector<int> rows;
  for (int i = 0; i < 18 && !f.trans.eof(); ++i) {
    f.trans.next();
    EXPECT_EQ(f.trans.error_code(), 0);
    rows.push_back(f.t.NTRY);
  }
  return rows;
}

// Runs SQL on a file with a connection of its own.
inline void run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_close(db);
}

inline std::string sql_text(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        if (!out.empty()) out += "|";
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

class KeyedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(f.open_all()); }

  void add_entries(int first, int last) {
    for (int i = first; i <= last; ++i) ASSERT_NO_FATAL_FAILURE(add_trans(f, i));
  }

  TempDir dir;
  Files f{dir.path()};
};

/// `PRAGMA integrity_check` of a file: "ok" when it is whole.
inline std::string integrity(const std::string& path) { return sql_text(path, "PRAGMA integrity_check"); }
