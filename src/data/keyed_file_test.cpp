#include "data/keyed_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/lock_probe.h"
#include "support/failing_vfs.h"
#include "support/temp_dir.h"

namespace {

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

  Engine engine;
  QVM m;
  QVT t;
  QVG g;
  DataFile<QVM> items{engine, m};
  DataFile<QVT> trans{engine, t};
  DataFile<QVG> groups{engine, g};
};

void add_trans(Files& f, int ntry, std::string_view ref = "") {
  f.trans.clear();
  f.t.NTRY = static_cast<std::int16_t>(ntry);
  f.t.REF = ref;
  f.t.AMT = ntry * 1.5;
  f.trans.add();
  ASSERT_EQ(f.trans.error_code(), 0) << f.trans.error();
}

void add_group(Files& f, std::string_view desc, std::string_view unit = "EA") {
  f.groups.clear();
  f.g.DESC = desc;
  f.g.UNIT = unit;
  f.groups.add();
}

// Entry numbers of the transactions in the order of `key`, read forward.
std::vector<int> entries(Files& f, KeyId key) {
  std::vector<int> out;
  f.trans.set(key);
  for (f.trans.next(); f.trans.error_code() == 0; f.trans.next()) out.push_back(f.t.NTRY);
  return out;
}

std::vector<std::string> groups(Files& f) {
  std::vector<std::string> out;
  f.groups.set(QVG::QVGRP);
  for (f.groups.next(); f.groups.error_code() == 0; f.groups.next()) out.emplace_back(f.g.DESC.trimmed());
  return out;
}

std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// The table's page fill: the 18 records from the current position, or the
// last 18 when fewer follow it.
std::vector<int> page_fill(Files& f) {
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

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file with a connection of its own.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_close(db);
}

std::string sql_text(const std::string& path, const std::string& sql) {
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

// ---------------------------------------------------------------------------
// Creating and opening

TEST(KeyedFileOpen, MissingFileIsReportedThenCreatedEmpty) {
  TempDir dir;
  Files f(dir.path());
  f.groups.open();
  EXPECT_EQ(f.groups.error_code(), file_error::file_not_found);
  EXPECT_EQ(f.groups.error().substr(0, 14), "FILE NOT FOUND");
  f.groups.create();
  ASSERT_EQ(f.groups.error_code(), 0) << f.groups.error();
  EXPECT_EQ(f.groups.records(), 0);
  EXPECT_TRUE(f.groups.eof());
  EXPECT_TRUE(f.groups.bof());
  f.groups.next();
  EXPECT_EQ(f.groups.error_code(), file_error::not_available);
  // Nothing but the file itself is left in the directory.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"QVGROUP.DAT"});
}

TEST(KeyedFileOpen, CreateNeverReplacesAFile) {
  TempDir dir;
  spit(dir.file("QVGROUP.DAT"), "some notes");
  Files f(dir.path());
  f.groups.create();
  EXPECT_NE(f.groups.error_code(), 0);
  EXPECT_EQ(slurp(dir.file("QVGROUP.DAT")), "some notes");
}

TEST(KeyedFileOpen, ReopenFindsEveryRecordAndNumber) {
  TempDir dir;
  RecordNumber fuel = 0, last = 0;
  {
    Files f(dir.path());
    ASSERT_NO_FATAL_FAILURE(f.open_all());
    add_group(f, "Fuel", "L");
    fuel = f.groups.pointer();
    add_group(f, "\x81" "ber costs");  // code page 437 u-umlaut
    last = f.groups.pointer();
    f.items.clear();
    f.m.NUM = "A1";
    f.m.DESC = "Diesel";
    f.m.GRP = "Fuel";
    f.m.DAT = 82537;
    f.m.TDAMT = 1234.5;
    f.items.add();
    ASSERT_EQ(f.items.error_code(), 0);
    add_trans(f, -3, "INV 7");
    f.groups.erase();  // a deleted record's number is never given again
    ASSERT_EQ(f.groups.error_code(), 0);
  }
  Files f(dir.path());
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  EXPECT_EQ(f.groups.records(), 1);
  EXPECT_EQ(f.items.records(), 1);
  EXPECT_EQ(f.trans.records(), 1);
  f.groups.get(fuel);
  ASSERT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(f.g.DESC, "Fuel");
  EXPECT_EQ(f.g.UNIT, "L");
  f.items.set(QVM::QVMAST);
  f.items.next();
  EXPECT_EQ(f.m.NUM, "A1");
  EXPECT_EQ(f.m.DAT, 82537);
  EXPECT_EQ(f.m.TDAMT, 1234.5);
  EXPECT_EQ(f.m.PDAMT, 0);
  EXPECT_EQ(entries(f, QVT::QVTRN), std::vector<int>{-3});
  add_group(f, "Tools");
  EXPECT_GT(f.groups.pointer(), last);
}

TEST(KeyedFileOpen, AnEmptyDirectoryNameIsTheCurrentDirectory) {
  TempDir dir;
  std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    Files f("");
    f.open_all();
    add_group(f, "Fuel");
    EXPECT_EQ(f.groups.error_code(), 0);
  }
  std::filesystem::current_path(was);
  EXPECT_TRUE(std::filesystem::exists(dir.file("QVGROUP.DAT")));
}

TEST(KeyedFileOpen, StoresReadableColumns) {
  TempDir dir;
  {
    Files f(dir.path());
    ASSERT_NO_FATAL_FAILURE(f.open_all());
    add_group(f, "\x81" "ber", "KG");
    f.items.clear();
    f.m.NUM = "A1";
    f.m.DESC = "Desc";
    f.m.PDQTY = 2.5;
    f.items.add();
  }
  EXPECT_EQ(sql_text(dir.file("QVGROUP.DAT"), "SELECT \"DESC\" || '/' || \"UNIT\" FROM QVG"),
            "\xC3\xBC" "ber                /KG  ");
  EXPECT_EQ(sql_text(dir.file("QVMASTER.DAT"), "SELECT typeof(\"PDQTY\") || typeof(\"DAT\") || \"PDQTY\" FROM QVM"),
            "realinteger2.5");
}

// A file that is not ours is refused, whatever it holds, and never touched.
TEST(KeyedFileOpen, ForeignFilesAreRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string sql;    // run on a fresh SQLite file; empty: write `bytes`
    std::string bytes;
    const char* detail;
  };
  const Case cases[] = {
      {"text", "", "GROUP;UNIT\nFuel;L\n", "not a database"},
      {"empty", "", "", "empty file"},
      {"other application", "CREATE TABLE QVG(x); PRAGMA application_id=7;", "", "another application"},
      {"no application", "CREATE TABLE QVG(\"DESC\", \"UNIT\");", "", "another application"},
      {"our id, other table",
       "PRAGMA application_id=1364608561; PRAGMA user_version=1; CREATE TABLE notes(x);", "", "no table QVG"},
      {"our id, missing key index",
       "PRAGMA application_id=1364608561; PRAGMA user_version=1; CREATE TABLE QVG(record_number INTEGER "
       "PRIMARY KEY, \"DESC\" TEXT, \"UNIT\" TEXT, key_QVGRP BLOB);",
       "", "no unique index on key_QVGRP"},
      {"our id, later version", "PRAGMA application_id=1364608561; PRAGMA user_version=9; CREATE TABLE QVG(x);", "",
       "unknown format version 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.file("QVGROUP.DAT");
    if (c.sql.empty()) spit(path, c.bytes);
    else run_sql(path, c.sql);
    std::string before = slurp(path);
    {
      Files f(dir.path());
      f.groups.open();
      EXPECT_EQ(f.groups.error_code(), file_error::not_our_file);
      EXPECT_NE(f.groups.error().find("NOT A QUORVESTA DATA FILE (QVGROUP.DAT"), std::string_view::npos)
          << f.groups.error();
      EXPECT_NE(f.groups.error().find(c.detail), std::string_view::npos) << f.groups.error();
      // Later operations fail the same way and write nothing.
      f.groups.create();
      add_group(f, "Fuel");
      EXPECT_NE(f.groups.error_code(), 0);
      EXPECT_EQ(f.groups.records(), 0);
      // The other files of the directory still open.
      f.trans.create();
      EXPECT_EQ(f.trans.error_code(), 0) << f.trans.error();
      add_trans(f, 1);
    }
    EXPECT_EQ(slurp(path), before);
  }
}

TEST(KeyedFileOpen, DamagedFilesAreRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::size_t at;      // where the damage starts
    std::string bytes;   // written there; empty: the file is cut at `at`
  };
  const Case cases[] = {
      {"header cut short", 60, ""},
      {"bad page size", 16, std::string("\x00\x03", 2)},
      {"schema page overwritten", 100, std::string(3000, '\x5a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    {
      Files f(dir.path());
      ASSERT_NO_FATAL_FAILURE(f.open_all());
      add_group(f, "Fuel");
    }
    std::string path = dir.file("QVGROUP.DAT");
    std::string bytes = slurp(path);
    if (c.bytes.empty()) bytes.resize(c.at);
    else bytes.replace(c.at, c.bytes.size(), c.bytes);
    spit(path, bytes);
    Files f(dir.path());
    f.groups.open();
    EXPECT_EQ(f.groups.error_code(), file_error::damaged) << f.groups.error();
    EXPECT_EQ(f.groups.error().substr(0, 20), "DATA FILE IS DAMAGED");
    EXPECT_EQ(slurp(path), bytes);
  }
}

// ---------------------------------------------------------------------------
// Positioning and reading

// Page fills of the scrolling tables on files of several sizes: the first
// page from start, and the last page from a backward skip off the start.
TEST_F(KeyedFileTest, PageFillFromStartAndFromTheEnd) {
  struct Case {
    int records;
    bool eof_after_17;
    std::vector<int> last_page;
  };
  const Case cases[] = {
      {5, true, range(1, 5)}, {18, false, range(1, 18)}, {19, false, range(2, 19)}, {40, false, range(23, 40)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TempDir d;
    Files g(d.path());
    ASSERT_NO_FATAL_FAILURE(g.open_all());
    for (int i = 1; i <= c.records; ++i) ASSERT_NO_FATAL_FAILURE(add_trans(g, i));

    g.trans.set(QVT::QVTRN);
    g.trans.skip(17);
    EXPECT_EQ(g.trans.eof(), c.eof_after_17);

    g.trans.set(QVT::QVTRN);
    g.trans.skip(-18);
    std::vector<int> read;
    for (int i = 0; i < 18; ++i) {
      g.trans.next();
      if (g.trans.error_code() != 0) break;
      read.push_back(g.t.NTRY);
    }
    EXPECT_EQ(read, c.last_page);
    EXPECT_TRUE(g.trans.eof());

    g.trans.set(QVT::QVTRN);
    EXPECT_EQ(page_fill(g), range(1, std::min(c.records, 18)));
    g.trans.set(QVT::QVTRN);
    g.trans.skip(-18);
    EXPECT_EQ(page_fill(g), c.last_page);
  }
}

// The paging keys of a table over 40 records, as the table runs them.
TEST_F(KeyedFileTest, PagingThroughFortyRecords) {
  add_entries(1, 40);
  auto page_down = [&] { return page_fill(f); };
  auto page_up = [&]() -> std::vector<int> {
    f.trans.skip(-17);
    if (f.trans.bof()) {
      f.trans.skip(17);
      return {};
    }
    f.trans.skip(-19);
    return page_fill(f);
  };
  f.trans.set(QVT::QVTRN);
  EXPECT_EQ(page_fill(f), range(1, 18));
  EXPECT_EQ(page_down(), range(19, 36));
  EXPECT_EQ(page_down(), range(23, 40));
  EXPECT_TRUE(f.trans.eof());
  EXPECT_EQ(page_up(), range(5, 22));
  EXPECT_EQ(page_up(), range(1, 18));
  EXPECT_EQ(page_up(), std::vector<int>{});  // first page: bof
  // The current record is again the last row: a row read of row 4.
  f.trans.skip(-15);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 4);
  f.trans.skip(14);

  // Up on row 1 of the last page shows record 22 and keeps the last row current.
  f.trans.set(QVT::QVTRN);
  f.trans.skip(-18);
  EXPECT_EQ(page_fill(f), range(23, 40));
  f.trans.skip(-17);
  ASSERT_FALSE(f.trans.bof());
  f.trans.previous();
  EXPECT_EQ(f.t.NTRY, 22);
  f.trans.skip(17);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 40);
}

TEST_F(KeyedFileTest, ReadsStopAtBothEndsWithoutMoving) {
  add_entries(1, 3);
  f.trans.set(QVT::QVTRN);
  f.trans.previous();  // from start: the last record
  EXPECT_EQ(f.t.NTRY, 3);
  EXPECT_TRUE(f.trans.eof());
  f.trans.next();
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  EXPECT_EQ(f.trans.error().substr(0, 20), "RECORD NOT AVAILABLE");
  f.trans.previous();
  EXPECT_EQ(f.t.NTRY, 2);
  f.trans.previous();
  EXPECT_TRUE(f.trans.bof());
  f.trans.previous();
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  EXPECT_EQ(f.t.NTRY, 1);  // the buffer is not touched either
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 2);
}

// A saved position comes back exactly, whatever moved the file in between:
// on a record, at start (a backward skip then counts from the last), in front
// of the first record, and between records after set_at.
TEST_F(KeyedFileTest, RestoreGivesBackASavedPosition) {
  add_entries(1, 10);
  struct Case {
    const char* what;
    std::function<void()> place;
    int next, back;  // what next() reads, and what skip(-1) + next() reads
  };
  const Case cases[] = {
      {"on a record", [&] { f.trans.set(QVT::QVTRN); f.trans.skip(4); }, 5, 4},
      {"at start", [&] { f.trans.set(QVT::QVTRN); }, 1, 10},
      {"in front", [&] { f.trans.set(QVT::QVTRN); f.trans.skip(2); f.trans.skip(-3); }, 1, 1},
      {"between", [&] { f.t.NTRY = 7; f.trans.set_at(QVT::QVTRN); }, 7, 7},
  };
  for (const Case& c : cases) {
    for (bool backward : {false, true}) {
      c.place();
      const KeyedFile::Position saved = f.trans.position();
      // The duplicate check of a form: a read by key elsewhere in the file.
      f.t.NTRY = 9;
      f.trans.get(QVT::QVTRN);
      f.t.NTRY = 0;  // the buffer is the caller's: restore does not touch it
      f.trans.restore(saved);
      EXPECT_EQ(f.t.NTRY, 0) << c.what;
      if (backward) f.trans.skip(-1);
      f.trans.next();
      EXPECT_EQ(f.t.NTRY, backward ? c.back : c.next) << c.what << (backward ? ", skip -1" : "");
    }
  }
}

TEST_F(KeyedFileTest, SkipsPastEitherEnd) {
  add_entries(1, 5);
  struct Case {
    int from;  // record made current first; 0: set()
    int skip;
    int next_reads;      // what next() reads afterwards; 0: error 33
    int previous_reads;  // what previous() reads instead; 0: error 33
    bool eof, bof;
  };
  const Case cases[] = {
      {0, 1, 2, 0, false, true},   {0, 3, 4, 2, false, false}, {0, 99, 0, 4, true, false},
      {0, -1, 5, 3, false, false}, {0, -5, 1, 0, false, true}, {3, 2, 0, 4, true, false},
      {3, 10, 0, 4, true, false},  {3, -2, 2, 0, false, true}, {3, -3, 1, 0, false, true},
      {5, 1, 0, 4, true, false},   {1, -1, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " skip " << c.skip);
    for (bool forward : {true, false}) {
      f.trans.set(QVT::QVTRN);
      if (c.from) {
        f.t.NTRY = static_cast<std::int16_t>(c.from);
        f.trans.get(QVT::QVTRN);
      }
      f.trans.skip(c.skip);
      EXPECT_EQ(f.trans.eof(), c.eof);
      EXPECT_EQ(f.trans.bof(), c.bof);
      f.t.NTRY = 0;
      if (forward) f.trans.next();
      else f.trans.previous();
      int expected = forward ? c.next_reads : c.previous_reads;
      EXPECT_EQ(f.trans.error_code(), expected ? 0 : file_error::not_available);
      if (expected) {
        EXPECT_EQ(f.t.NTRY, expected);
      }
    }
  }
}

TEST_F(KeyedFileTest, SetAtPositionsBeforeTheFirstEntryAtOrAfterTheValue) {
  for (int n : {10, 20, 30}) ASSERT_NO_FATAL_FAILURE(add_trans(f, n));
  struct Case {
    int value;
    int next_reads;  // 0: none
    bool bof_after_skip_back;
    int next_after_skip_back;  // 0: none
    bool eof;
  };
  const Case cases[] = {{5, 10, true, 10, false}, {10, 10, true, 10, false}, {15, 20, true, 20, false},
                        {30, 30, false, 30, false}, {31, 0, false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    f.t.NTRY = static_cast<std::int16_t>(c.value);
    f.trans.set_at(QVT::QVTRN);
    EXPECT_EQ(f.trans.eof(), c.eof);
    f.trans.next();
    EXPECT_EQ(f.trans.error_code(), c.next_reads ? 0 : file_error::not_available);
    if (c.next_reads) {
      EXPECT_EQ(f.t.NTRY, c.next_reads);
    }

    f.t.NTRY = static_cast<std::int16_t>(c.value);
    f.trans.set_at(QVT::QVTRN);
    f.trans.skip(-1);
    EXPECT_EQ(f.trans.bof(), c.bof_after_skip_back);
    f.trans.next();
    EXPECT_EQ(f.trans.error_code(), c.next_after_skip_back ? 0 : file_error::not_available);
    if (c.next_after_skip_back) {
      EXPECT_EQ(f.t.NTRY, c.next_after_skip_back);
    }

    f.t.NTRY = static_cast<std::int16_t>(c.value);
    f.trans.set_at(QVT::QVTRN);
    f.trans.skip(1);  // onto the entry next() would read (or stay at the end)
    f.trans.next();
    if (c.next_reads && c.next_reads < 30) {
      EXPECT_EQ(f.t.NTRY, c.next_reads + 10);
    } else {
      EXPECT_EQ(f.trans.error_code(), file_error::not_available);
    }
  }
}

TEST_F(KeyedFileTest, EraseLeavesThePositionAtTheDeletedPlace) {
  add_entries(1, 5);
  struct Case {
    int erase;
    int next_reads, previous_reads;  // 0: none
    bool bof_after_skip_back;
    int next_after_skip_back;  // 0: none
  };
  const Case cases[] = {{3, 4, 2, false, 4}, {1, 2, 0, true, 2}, {5, 0, 4, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erase);
    for (int step = 0; step < 3; ++step) {
      f.t.NTRY = static_cast<std::int16_t>(c.erase);
      f.trans.get(QVT::QVTRN);
      ASSERT_EQ(f.trans.error_code(), 0);
      f.trans.erase();
      ASSERT_EQ(f.trans.error_code(), 0);
      EXPECT_EQ(f.trans.records(), 4);
      EXPECT_EQ(f.trans.pointer(), 0);
      int expected = 0;
      if (step == 0) {
        f.trans.next();
        expected = c.next_reads;
      } else if (step == 1) {
        f.trans.previous();
        expected = c.previous_reads;
      } else {
        f.trans.skip(-1);
        EXPECT_EQ(f.trans.bof(), c.bof_after_skip_back);
        f.trans.next();
        expected = c.next_after_skip_back;
      }
      EXPECT_EQ(f.trans.error_code(), expected ? 0 : file_error::not_available);
      if (expected) {
        EXPECT_EQ(f.t.NTRY, expected);
      }
      ASSERT_NO_FATAL_FAILURE(add_trans(f, c.erase));  // put it back
    }
  }
  // With nothing current, a second erase has nothing to delete.
  f.t.NTRY = 2;
  f.trans.get(QVT::QVTRN);
  f.trans.erase();
  f.trans.erase();
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  EXPECT_EQ(f.trans.records(), 4);
}

TEST_F(KeyedFileTest, EofAndBofHoldHoweverTheRecordBecameCurrent) {
  add_entries(1, 3);
  RecordNumber third = f.trans.pointer();
  f.trans.set(QVT::QVTRN);
  f.trans.get(third);
  EXPECT_TRUE(f.trans.eof());
  f.t.NTRY = 1;
  f.trans.get(QVT::QVTRN);
  EXPECT_TRUE(f.trans.bof());
  EXPECT_FALSE(f.trans.eof());
  // An add at the end makes the last record no longer last.
  f.trans.get(third);
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 4));
  f.trans.get(third);
  EXPECT_FALSE(f.trans.eof());
}

TEST_F(KeyedFileTest, ReadsByRecordNumberFollowTheKeyLastSet) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 1, "C"));
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 2, "A"));
  RecordNumber second = f.trans.pointer();
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 3, "B"));
  f.trans.set(QVT::QVTRNRF);
  f.trans.get(second);
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(f.t.NTRY, 2);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 3);  // "B" follows "A" in reference order
  f.trans.get(RecordNumber{999});
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  f.trans.get(RecordNumber{0});
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  EXPECT_EQ(f.t.NTRY, 3);
}

// ---------------------------------------------------------------------------
// Key order

TEST_F(KeyedFileTest, DuplicatesKeepTheOrderAdded) {
  const char* refs[] = {"B", "A", "B", "A", "B"};
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(add_trans(f, i + 1, refs[i]));
  EXPECT_EQ(entries(f, QVT::QVTRNRF), (std::vector<int>{2, 4, 1, 3, 5}));
  f.t.REF = "b";
  f.trans.get(QVT::QVTRNRF);
  EXPECT_EQ(f.t.NTRY, 1);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 3);
  f.t.REF = "B";
  f.trans.set_at(QVT::QVTRNRF);
  f.trans.skip(-1);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 1);
  // Rewriting a record keeps its place among its equals.
  f.t.NTRY = 3;
  f.trans.get(QVT::QVTRN);
  f.t.AMT = 99;
  f.trans.put();
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(entries(f, QVT::QVTRNRF), (std::vector<int>{2, 4, 1, 3, 5}));
  f.t.REF = "zz";
  f.trans.get(QVT::QVTRNRF);
  EXPECT_EQ(f.trans.error_code(), file_error::not_found);
  EXPECT_EQ(f.trans.error().substr(0, 16), "RECORD NOT FOUND");
}

TEST_F(KeyedFileTest, TextKeysFoldOnlyLowerCaseLetters) {
  for (const char* g : {"[x", "b", "Zed", "a", " a", "\x84" "tsch", "A1"}) add_group(f, g);
  // ' ' < 'A' (a) < "A1" < 'B' (b) < 'Z' < '[' < 0x84 (not folded to anything)
  EXPECT_EQ(groups(f), (std::vector<std::string>{" a", "a", "A1", "b", "Zed", "[x", "\x84" "tsch"}));
  add_group(f, "B");
  EXPECT_EQ(f.groups.error_code(), file_error::duplicate_key);
  EXPECT_EQ(f.groups.error().substr(0, 21), "CREATES DUPLICATE KEY");
  EXPECT_EQ(f.groups.records(), 7);
  f.g.DESC = "zED";
  f.groups.get(QVG::QVGRP);
  ASSERT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(f.g.DESC, "Zed");
}

TEST_F(KeyedFileTest, CompositeKeyFoldsEveryTextPart) {
  f.items.clear();
  f.m.NUM = "A1";
  f.m.DESC = "Diesel";
  f.items.add();
  ASSERT_EQ(f.items.error_code(), 0);
  f.m.DESC = "DIESEL";
  f.items.add();
  EXPECT_EQ(f.items.error_code(), file_error::duplicate_key);
  f.m.DESC = "Petrol";
  f.items.add();
  EXPECT_EQ(f.items.error_code(), 0);
  EXPECT_EQ(f.items.records(), 2);
}

TEST_F(KeyedFileTest, NegativeEntryNumbersSortFirst) {
  for (int n : {3, -1, 32767, 0, -32768, -5}) ASSERT_NO_FATAL_FAILURE(add_trans(f, n));
  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{-32768, -5, -1, 0, 3, 32767}));
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(KeyedFileTest, RewriteMovesTheRecordInKeyOrder) {
  add_entries(1, 5);
  f.t.NTRY = 2;
  f.trans.get(QVT::QVTRN);
  RecordNumber moved = f.trans.pointer();
  f.t.NTRY = 10;
  f.trans.put();
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(f.trans.pointer(), moved);
  EXPECT_TRUE(f.trans.eof());  // the position followed it to the end
  f.trans.previous();
  EXPECT_EQ(f.t.NTRY, 5);
  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 3, 4, 5, 10}));
  // A rewrite onto a taken value is refused and changes nothing.
  f.t.NTRY = 10;
  f.trans.get(QVT::QVTRN);
  f.t.NTRY = 4;
  f.trans.put();
  EXPECT_EQ(f.trans.error_code(), file_error::duplicate_key);
  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 3, 4, 5, 10}));
  // Nothing current after a delete: nothing to rewrite.
  f.trans.erase();
  f.trans.put();
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  EXPECT_EQ(f.trans.records(), 4);
}

TEST_F(KeyedFileTest, ClearBlanksTextsAndZeroesNumbers) {
  f.m.NUM = "A1";
  f.m.DAT = 5;
  f.m.TDAMT = 3.25;
  f.m.FUT = "X";
  f.items.clear();
  EXPECT_TRUE(f.m.NUM.blank());
  EXPECT_TRUE(f.m.FUT.blank());
  EXPECT_EQ(f.m.DAT, 0);
  EXPECT_EQ(f.m.TDAMT, 0);
}

TEST_F(KeyedFileTest, InjectedWriteErrorLeavesTheFileAlone) {
  f.engine.inject_write_error(2, file_error::disk_full);
  add_group(f, "One");
  EXPECT_EQ(f.groups.error_code(), 0);
  add_group(f, "Two");
  EXPECT_EQ(f.groups.error_code(), file_error::disk_full);
  EXPECT_EQ(f.groups.error(), "DISK FULL");
  add_group(f, "Three");
  EXPECT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(groups(f), (std::vector<std::string>{"One", "Three"}));
}

TEST_F(KeyedFileTest, BatchCommitsAllFilesOrNone) {
  add_group(f, "Fuel");
  ASSERT_TRUE(f.engine.begin_batch());
  EXPECT_FALSE(f.engine.begin_batch());  // batches do not nest
  add_group(f, "Tools");
  add_trans(f, 1);
  f.t.NTRY = 1;
  f.trans.get(QVT::QVTRN);
  f.trans.erase();
  add_trans(f, 2);
  add_group(f, "FUEL");  // refused; the batch goes on
  EXPECT_EQ(f.groups.error_code(), file_error::duplicate_key);
  EXPECT_EQ(f.groups.records(), 2);
  f.engine.rollback_batch();
  EXPECT_EQ(f.groups.records(), 1);
  EXPECT_EQ(f.trans.records(), 0);
  EXPECT_EQ(groups(f), std::vector<std::string>{"Fuel"});
  EXPECT_EQ(entries(f, QVT::QVTRN), std::vector<int>{});

  ASSERT_TRUE(f.engine.begin_batch());
  add_group(f, "Tools");
  add_trans(f, 7);
  ASSERT_TRUE(f.engine.commit_batch());
  EXPECT_FALSE(f.engine.commit_batch());
  Files again(dir.path());
  ASSERT_NO_FATAL_FAILURE(again.open_all());
  EXPECT_EQ(groups(again), (std::vector<std::string>{"Fuel", "Tools"}));
  EXPECT_EQ(entries(again, QVT::QVTRN), std::vector<int>{7});
}

// ---------------------------------------------------------------------------
// Runs of reads

struct Stop {};

TEST_F(KeyedFileTest, ARunOfReadsLocksFromItsFirstReadUntilItEndsOrPauses) {
  add_group(f, "Fuel");
  add_group(f, "Tools");
  const std::string path = dir.file("QVGROUP.DAT");
  try {
    ReadSnapshot reads(f.engine);
    ASSERT_TRUE(reads.held());
    EXPECT_TRUE(f.engine.in_read());
    EXPECT_EQ(lock_exclusively(path), SQLITE_OK);  // nothing locked before the first read
    f.groups.set(QVG::QVGRP);
    f.groups.next();
    EXPECT_EQ(lock_exclusively(path), SQLITE_BUSY);
    f.engine.pause_read();
    EXPECT_EQ(lock_exclusively(path), SQLITE_OK);
    run_sql(path, "UPDATE QVG SET UNIT = 'HR  ' WHERE DESC LIKE 'Tools%'");
    f.groups.next();  // a new read transaction, which sees the change
    EXPECT_EQ(f.groups.error_code(), 0);
    EXPECT_EQ(f.g.DESC.trimmed(), "Tools");
    EXPECT_EQ(f.g.UNIT.trimmed(), "HR");
    EXPECT_EQ(lock_exclusively(path), SQLITE_BUSY);
    throw Stop{};  // the guard ends the run however the run ends
  } catch (const Stop&) {
  }
  EXPECT_FALSE(f.engine.in_read());
  EXPECT_EQ(lock_exclusively(path), SQLITE_OK);
  EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Tools"}));
}

TEST_F(KeyedFileTest, WritesInsideARunOfReadsAreCommittedWhenTheyReturn) {
  add_group(f, "Fuel");
  const std::string path = dir.file("QVGROUP.DAT");
  const std::string listing = "SELECT trim(DESC) || ' ' || trim(UNIT) FROM QVG ORDER BY key_QVGRP";
  ReadSnapshot reads(f.engine);
  f.groups.set(QVG::QVGRP);
  f.groups.next();
  add_group(f, "Tools");
  EXPECT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(sql_text(path, listing), "Fuel EA|Tools EA");
  EXPECT_EQ(lock_exclusively(path), SQLITE_OK);  // no transaction left open by it

  f.groups.set(QVG::QVGRP);
  f.groups.next();
  f.groups.next();
  ASSERT_EQ(f.g.DESC.trimmed(), "Tools");
  f.g.UNIT = "HR";
  f.groups.put();
  EXPECT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(sql_text(path, listing), "Fuel EA|Tools HR");
  f.groups.erase();
  EXPECT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(sql_text(path, listing), "Fuel EA");
  EXPECT_EQ(lock_exclusively(path), SQLITE_OK);
  EXPECT_EQ(groups(f), std::vector<std::string>{"Fuel"});
}

TEST_F(KeyedFileTest, ARunOfReadsIsRefusedInABatchAndGivesWayToOne) {
  const std::string path = dir.file("QVGROUP.DAT");
  ASSERT_TRUE(f.engine.begin_batch());
  {
    ReadSnapshot refused(f.engine);
    EXPECT_FALSE(refused.held());
    EXPECT_FALSE(f.engine.in_read());
    add_group(f, "Fuel");
  }
  EXPECT_TRUE(f.engine.in_batch());  // the refused guard ended nothing
  ASSERT_TRUE(f.engine.commit_batch());

  ReadSnapshot reads(f.engine);
  EXPECT_EQ(groups(f), std::vector<std::string>{"Fuel"});
  ASSERT_TRUE(f.engine.begin_batch());
  add_group(f, "Tools");
  EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Tools"}));  // the batch reads its own writes
  f.engine.rollback_batch();
  EXPECT_EQ(groups(f), std::vector<std::string>{"Fuel"});
  ASSERT_TRUE(f.engine.begin_batch());
  add_group(f, "Paint");
  ASSERT_TRUE(f.engine.commit_batch());
  EXPECT_EQ(sql_text(path, "SELECT trim(DESC) FROM QVG ORDER BY key_QVGRP"), "Fuel|Paint");
  EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Paint"}));
  EXPECT_TRUE(f.engine.in_read());
}

// Reads inside a batch step on like reads in a run; the batch's end lets go
// of everything.
TEST_F(KeyedFileTest, ABatchLeavesNoFileLockedWhenItEnds) {
  const std::string path = dir.file("QVGROUP.DAT");
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    ASSERT_TRUE(f.engine.begin_batch());
    add_group(f, commit ? "Fuel" : "Tools");
    f.groups.set(QVG::QVGRP);
    f.groups.next();
    EXPECT_EQ(f.groups.error_code(), 0);
    if (commit) EXPECT_TRUE(f.engine.commit_batch());
    else f.engine.rollback_batch();
    EXPECT_EQ(lock_exclusively(path), SQLITE_OK);
    f.groups.next();
    EXPECT_EQ(f.groups.error_code(), file_error::not_available);
  }
}

// Inside a run of reads, a read steps on from the record before it without a
// new search; whatever happens between two reads must leave them giving the
// record a search would give.
TEST_F(KeyedFileTest, ReadsInARunFollowEveryChangeMadeBetweenThem) {
  struct Case {
    const char* what;
    std::function<void(Files&)> between;  // run with the group "G03" current
    const char* then_next;
    const char* then_previous;
  };
  const Case cases[] = {
      {"nothing", [](Files&) {}, "G04", "G02"},
      {"eof and bof", [](Files& f) { f.groups.eof(), f.groups.bof(); }, "G04", "G02"},
      {"a write to another file", [](Files& f) { add_trans(f, 5); }, "G04", "G02"},
      {"a batch on another file", [](Files& f) {
         f.engine.begin_batch();
         add_trans(f, 6);
         f.engine.commit_batch();
       }, "G04", "G02"},
      // The position stays where the add left it, between G03 and G04.
      {"a rolled back batch on the same file", [](Files& f) {
         f.engine.begin_batch();
         add_group(f, "G035");
         f.engine.rollback_batch();
       }, "G04", "G03"},
      {"an add right after the current record", [](Files& f) { add_group(f, "G035"); }, "G04", "G03"},
      {"an add of the current record's key", [](Files& f) { add_group(f, "G03"); }, "G04", "G02"},
      {"a rewrite that moves the record", [](Files& f) {
         f.g.DESC = "G075";
         f.groups.put();
       }, "G08", "G07"},
      {"an erase of the current record", [](Files& f) { f.groups.erase(); }, "G04", "G02"},
      {"an erase of the next record", [](Files& f) {
         f.groups.next();
         f.groups.erase();
       }, "G05", "G03"},
      {"a skip", [](Files& f) { f.groups.skip(2); }, "G06", "G04"},
      {"a get by key", [](Files& f) {
         f.g.DESC = "g07";
         f.groups.get(QVG::QVGRP);
       }, "G08", "G06"},
      {"a get by number", [](Files& f) { f.groups.get(RecordNumber{1}); }, "G02", "G00"},  // number 1 is G01
      {"a set_at", [](Files& f) {
         f.g.DESC = "G055";
         f.groups.set_at(QVG::QVGRP);
       }, "G06", "G05"},
      {"a pause", [](Files& f) { f.engine.pause_read(); }, "G04", "G02"},
  };
  for (bool forward : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (forward ? ", reading forward" : ", reading backward"));
      TempDir d;
      Files g(d.path());
      ASSERT_NO_FATAL_FAILURE(g.open_all());
      for (const char* name : {"G01", "G02", "G03", "G04", "G05", "G06", "G07", "G08", "G09", "G00"}) add_group(g, name);
      ReadSnapshot reads(g.engine);
      if (forward) {
        g.groups.set(QVG::QVGRP);
        for (int i = 0; i < 4; ++i) g.groups.next();
      } else {
        g.groups.set(QVG::QVGRP);
        for (int i = 0; i < 7; ++i) g.groups.previous();
      }
      ASSERT_EQ(g.g.DESC.trimmed(), "G03");
      c.between(g);
      if (forward) g.groups.next();
      else g.groups.previous();
      EXPECT_EQ(g.groups.error_code(), 0);
      EXPECT_EQ(g.g.DESC.trimmed(), forward ? c.then_next : c.then_previous);
    }
  }
}

// A random script of reads, skips, positionings, gets and writes over two
// files, with batches among them, run on two copies of the same files: once
// inside a run of reads (reads step on where they can) and once without (a
// search for every read). Every step must give the same result in both.
std::vector<std::string> run_script(const std::string& dir, bool in_a_run, unsigned seed, int steps) {
  Files f(dir);
  f.open_all();
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Values from small sets, so that reads meet the ends, set_at meets equal
  // keys, and writes meet duplicates.
  auto fill = [&](bool items, int v) {
    if (items) {
      f.m.NUM = "N" + std::to_string(v / 3);
      f.m.DESC = "d" + std::to_string(v % 3);
      f.m.GRP = "Grp" + std::to_string(v % 5);
      f.m.TDAMT = v;
    } else {
      f.g.DESC = "G" + std::to_string(v);
      f.g.UNIT = std::to_string(v % 7);
    }
  };
  for (int v = 0; v < 40; v += 2) {
    fill(true, v);
    f.items.add();
    fill(false, v);
    f.groups.add();
  }
  std::unique_ptr<ReadSnapshot> run;
  if (in_a_run) run = std::make_unique<ReadSnapshot>(f.engine);
  std::vector<std::string> log;
  auto note = [&](const std::string& what, KeyedFile& file) {
    std::string line = what + " " + std::string(file.name()) + " -> " + std::to_string(file.error_code()) + " #" +
                       std::to_string(file.pointer()) + " ";
    if (&file == &f.items) line += f.m.NUM.str() + f.m.DESC.str() + f.m.GRP.str() + std::to_string(f.m.TDAMT);
    else line += f.g.DESC.str() + f.g.UNIT.str();
    log.push_back(line);
  };
  auto write = [&](bool items, KeyedFile& file, int op, int v) {
    fill(items, v);
    if (op == 0) file.add();
    if (op == 1) file.put();
    if (op == 2) file.erase();
    note(op == 0 ? "add" : op == 1 ? "put" : "erase", file);
  };
  for (int step = 0; step < steps; ++step) {
    const bool items = pick(2) == 0;
    KeyedFile& file = items ? static_cast<KeyedFile&>(f.items) : f.groups;
    const int keys = items ? 2 : 1;
    const int op = pick(22), key = pick(keys), v = pick(40), n = pick(11);
    if (op <= 6) {
      for (int i = 0; i <= n / 2; ++i) file.next(), note("next", file);
    } else if (op <= 9) {
      for (int i = 0; i <= n / 3; ++i) file.previous(), note("previous", file);
    } else if (op == 10) {
      file.set(key);
      note("set", file);
    } else if (op == 11) {
      fill(items, v);
      file.set_at(key);
      note("set_at", file);
    } else if (op == 12) {
      file.skip(n - 5);
      note("skip " + std::to_string(n - 5), file);
    } else if (op == 13) {
      fill(items, v);
      file.get(key);
      note("get", file);
    } else if (op == 14) {
      file.get(RecordNumber{v});
      note("get #", file);
    } else if (op == 15) {
      log.push_back(std::string("eof ") + (file.eof() ? "1" : "0") + " bof " + (file.bof() ? "1" : "0"));
    } else if (op <= 18) {
      write(items, file, op - 16, v);
    } else if (op == 19) {
      // A batch of three writes, one read among them, committed or not.
      const int w1 = pick(3), w2 = pick(3), v2 = pick(40), other = pick(2), commit = pick(2);
      f.engine.begin_batch();
      write(items, file, w1, v);
      file.next();
      note("next", file);
      write(other == 0, other == 0 ? static_cast<KeyedFile&>(f.items) : f.groups, w2, v2);
      if (commit) f.engine.commit_batch();
      else f.engine.rollback_batch();
    } else if (op == 20) {
      f.engine.pause_read();
    } else if (run) {
      run.reset();
      run = std::make_unique<ReadSnapshot>(f.engine);
    }
  }
  return log;
}

TEST(KeyedFileRuns, ReadsInARunGiveWhatASearchForEachReadGives) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TempDir in_run, searched;
    const std::vector<std::string> a = run_script(in_run.path(), true, seed, 1000);
    const std::vector<std::string> b = run_script(searched.path(), false, seed, 1000);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
  }
}

// ---------------------------------------------------------------------------
// Disk failures

struct Halted {};

std::string integrity(const std::string& path) { return sql_text(path, "PRAGMA integrity_check"); }

// For every write (or sync) an operation makes, in turn: make it fail, and
// check that the failure reached the halt handler and that a reopen finds the
// files whole, with the operation done entirely or not at all. With `crash`,
// nothing reaches the disk after the failing call, as when the machine stops.
TEST(KeyedFileDiskFailure, EveryFailingWriteHaltsAndLosesNothing) {
  struct Case {
    const char* what;
    bool sync;
    int code;
    bool crash;
    bool batch;  // the operation: a batch over two files, else an add
  };
  const Case cases[] = {
      {"write error", false, SQLITE_IOERR_WRITE, false, false},
      {"disk full", false, SQLITE_FULL, false, false},
      {"sync error", true, SQLITE_IOERR_FSYNC, false, false},
      {"crash at write", false, SQLITE_IOERR_WRITE, true, false},
      {"crash at sync", true, SQLITE_IOERR_FSYNC, true, false},
      {"batch write error", false, SQLITE_IOERR_WRITE, false, true},
      {"batch crash at write", false, SQLITE_IOERR_WRITE, true, true},
      {"batch crash at sync", true, SQLITE_IOERR_FSYNC, true, true},
  };
  FailingVfs::install();
  for (const Case& c : cases) {
    bool fired = true;
    for (int n = 1; fired && n < 200; ++n) {
      SCOPED_TRACE(::testing::Message() << c.what << " at call " << n);
      TempDir dir;
      bool halted = false;
      {
        Files f(dir.path(), FailingVfs::name);
        ASSERT_NO_FATAL_FAILURE(f.open_all());
        add_group(f, "Fuel");
        add_group(f, "Tools");
        add_trans(f, 1, "R1");
        add_trans(f, 2, "R2");
        int code = 0;
        f.engine.on_disk_failure([&](int c2, const std::string&) {
          code = c2;
          throw Halted{};
        });
        if (c.sync) FailingVfs::fail_sync(n, c.code, c.crash);
        else FailingVfs::fail_write(n, c.code, c.crash);
        try {
          if (c.batch) {
            // Posting-like: rewrite a group and delete a transaction together.
            ASSERT_TRUE(f.engine.begin_batch());
            f.g.DESC = "Tools";
            f.groups.get(QVG::QVGRP);
            f.g.UNIT = "HR";
            f.groups.put();
            f.t.NTRY = 1;
            f.trans.get(QVT::QVTRN);
            f.trans.erase();
            f.engine.commit_batch();
          } else {
            add_group(f, "Paint");
          }
        } catch (const Halted&) {
          halted = true;
        }
        fired = FailingVfs::fired();
        EXPECT_EQ(halted, fired);
        if (halted) {
          EXPECT_EQ(code, c.code == SQLITE_FULL ? file_error::disk_full : file_error::disk_failure);
        }
        // The engine closes its files here; after a crash nothing of that
        // reaches the disk either.
      }
      FailingVfs::disarm();
      Files f(dir.path());
      ASSERT_NO_FATAL_FAILURE(f.open_all());
      for (const char* name : {"QVGROUP.DAT", "QVTRANS.DAT"}) EXPECT_EQ(integrity(dir.file(name)), "ok") << name;
      std::vector<std::string> g = groups(f);
      std::vector<int> t = entries(f, QVT::QVTRN);
      if (c.batch) {
        f.g.DESC = "Tools";
        f.groups.get(QVG::QVGRP);
        bool done = f.g.UNIT == "HR";
        EXPECT_EQ(t, done ? std::vector<int>{2} : (std::vector<int>{1, 2}));
        if (!halted) {
          EXPECT_TRUE(done);
        }
      } else {
        EXPECT_EQ(t, (std::vector<int>{1, 2}));
        bool done = g.size() == 3;
        EXPECT_EQ(g, done ? (std::vector<std::string>{"Fuel", "Paint", "Tools"})
                          : (std::vector<std::string>{"Fuel", "Tools"}));
        if (!halted) {
          EXPECT_TRUE(done);
        }
      }
      EXPECT_EQ(f.groups.records(), static_cast<std::int64_t>(g.size()));
    }
    EXPECT_FALSE(fired) << c.what << ": the operation never got through";
  }
}

TEST(KeyedFileDiskFailure, ACreateThatFailsLeavesNoFile) {
  FailingVfs::install();
  bool fired = true;
  for (int n = 1; fired && n < 50; ++n) {
    SCOPED_TRACE(n);
    TempDir dir;
    Files f(dir.path(), FailingVfs::name);
    int code = 0;
    f.engine.on_disk_failure([&](int c, const std::string&) { code = c; });
    FailingVfs::fail_write(n, SQLITE_FULL);
    f.groups.create();
    fired = FailingVfs::fired();
    FailingVfs::disarm();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    if (fired) {
      EXPECT_EQ(code, file_error::disk_full);
      EXPECT_EQ(f.groups.error_code(), file_error::disk_full);
      EXPECT_EQ(names, std::vector<std::string>{});
    } else {
      EXPECT_EQ(f.groups.error_code(), 0);
      EXPECT_EQ(names, std::vector<std::string>{"QVGROUP.DAT"});
    }
  }
  EXPECT_FALSE(fired);
}

TEST(KeyedFileDiskFailure, WithoutAHandlerTheErrorIsReported) {
  FailingVfs::install();
  TempDir dir;
  Files f(dir.path(), FailingVfs::name);
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  FailingVfs::fail_write(1, SQLITE_FULL);
  add_group(f, "Fuel");
  FailingVfs::disarm();
  EXPECT_EQ(f.groups.error_code(), file_error::disk_full);
  EXPECT_EQ(f.groups.error().substr(0, 9), "DISK FULL");
  EXPECT_EQ(f.groups.records(), 0);
  add_group(f, "Fuel");
  EXPECT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(groups(f), std::vector<std::string>{"Fuel"});
}

TEST(KeyedFileDiskFailure, AFailureInsideARunOfReadsHaltsAndTheRunReadsOn) {
  FailingVfs::install();
  TempDir dir;
  Files f(dir.path(), FailingVfs::name);
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  add_group(f, "Fuel");
  add_group(f, "Tools");
  int code = 0;
  f.engine.on_disk_failure([&](int c, const std::string&) {
    code = c;
    throw Halted{};
  });
  ReadSnapshot reads(f.engine);
  f.groups.set(QVG::QVGRP);
  f.groups.next();
  FailingVfs::fail_write(1, SQLITE_FULL);
  EXPECT_THROW(add_group(f, "Paint"), Halted);
  FailingVfs::disarm();
  EXPECT_EQ(code, file_error::disk_full);
  EXPECT_EQ(lock_exclusively(dir.file("QVGROUP.DAT")), SQLITE_OK);
  EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Tools"}));
  EXPECT_EQ(integrity(dir.file("QVGROUP.DAT")), "ok");
}

TEST(KeyedFileDiskFailure, WritesOfABatchLostToAFailureNeverCommitAlone) {
  FailingVfs::install();
  TempDir dir;
  {
    Files f(dir.path(), FailingVfs::name);
    ASSERT_NO_FATAL_FAILURE(f.open_all());
    add_trans(f, 1);
    ASSERT_TRUE(f.engine.begin_batch());
    add_group(f, "Fuel");
    FailingVfs::fail_write(1);  // the statement journal of the next write
    f.t.NTRY = 1;
    f.trans.get(QVT::QVTRN);
    f.t.AMT = 50;
    f.trans.put();
    FailingVfs::disarm();
    EXPECT_EQ(f.trans.error_code(), file_error::disk_failure);
    f.trans.erase();  // the rest of the batch is refused, not run on its own
    EXPECT_EQ(f.trans.error_code(), file_error::disk_failure);
    EXPECT_FALSE(f.engine.commit_batch());
    EXPECT_EQ(f.groups.records(), 0);
    EXPECT_EQ(f.trans.records(), 1);
    add_group(f, "Tools");  // once the batch is ended, writes go on
    EXPECT_EQ(f.groups.error_code(), 0);
  }
  Files f(dir.path());
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  EXPECT_EQ(groups(f), std::vector<std::string>{"Tools"});
  f.t.NTRY = 1;
  f.trans.get(QVT::QVTRN);
  EXPECT_EQ(f.t.AMT, 1.5);
}

}  // namespace
