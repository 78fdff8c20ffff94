#include "data/keyed_file.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/keyed_file_fixture.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

TEST(KeyedFileOpen, MissingFileIsReportedThenCreatedEmpty) {
  TempDir dir;
  Files f(dir.path());
  f.groups.open();
  EXPECT_EQ(f.groups.error_code(), file_error::file_not_found);
  EXPECT_EQ(f.groups.error().substr(0, 14), "FILE NOT FOUND");
  f.groups.create();
  ASSERT_EQ(f.groups.error_code(), 0) << f.groups.error();
  EXPECT_EQ(f.groups.records(), 0);
  // With no records the position is at both ends at once, and a read in either state has nothing
  // to give.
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
  // Which code it is does not matter here, only that create() fails and the text below survives.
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
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the b
    // and e of "ber" would become part of the number.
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
    // The position is still on the group added last, so this deletes the record numbered `last`
    // and leaves only Fuel.
    f.groups.erase();  // a deleted record's number is never given again
    ASSERT_EQ(f.groups.error_code(), 0);
  }
  Files f(dir.path());
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  EXPECT_EQ(f.groups.records(), 1);
  EXPECT_EQ(f.items.records(), 1);
  EXPECT_EQ(f.trans.records(), 1);
  // The RecordNumber type of `fuel` selects the overload that reads by number, not the one that
  // reads by key.
  f.groups.get(fuel);
  ASSERT_EQ(f.groups.error_code(), 0);
  EXPECT_EQ(f.g.DESC, "Fuel");
  EXPECT_EQ(f.g.UNIT, "L");
  f.items.set(QVM::QVMAST);
  f.items.next();
  EXPECT_EQ(f.m.NUM, "A1");
  EXPECT_EQ(f.m.DAT, 82537);
  EXPECT_EQ(f.m.TDAMT, 1234.5);
  // PDAMT was not set after clear(), so it has to come back as zero.
  EXPECT_EQ(f.m.PDAMT, 0);
  EXPECT_EQ(entries(f, QVT::QVTRN), std::vector<int>{-3});
  add_group(f, "Tools");
  // Giving out the highest number left plus one would fail here: with Fuel at 1 and the deleted
  // record at 2, Tools would get 2 again.
  EXPECT_GT(f.groups.pointer(), last);
}

TEST(KeyedFileOpen, AnEmptyDirectoryNameIsTheCurrentDirectory) {
  TempDir dir;
  // The current directory belongs to the whole process, so it is kept here and put back for the
  // tests that follow.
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
  // Byte 81 of code page 437 is stored as UTF-8, C3 BC, and text keeps its padding: KG comes back
  // as four characters.
  EXPECT_EQ(sql_text(dir.file("QVGROUP.DAT"), "SELECT \"DESC\" || '/' || \"UNIT\" FROM QVG"),
            "\xC3\xBC" "ber                /KG  ");
  // The three parts run together: "real" for PDQTY, "integer" for DAT, which was only cleared, and
  // the value 2.5.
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
  // The rows with our id get past the application check, so a later check must refuse them. The
  // last one also lacks the right columns, yet the version is what has to be reported.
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
    // Read back after the setup, so that it holds what SQLite really wrote.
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
      // A refused file must not keep the engine from serving another one in the same directory.
      EXPECT_EQ(f.trans.error_code(), 0) << f.trans.error();
      add_trans(f, 1);
    }
    // Compared once Files is gone, so that a write made while closing would show too.
    EXPECT_EQ(slurp(path), before);
  }
}

TEST(KeyedFileOpen, DamagedFilesAreRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::size_t at;      // where the damage starts
    std::string bytes;   // written there; empty: the file is cut at `at`
  };
  // An SQLite header is 100 bytes long, so 60 cuts it short. Bytes 16 and 17 hold the page size,
  // high byte first; 3 is not a power of two. Damage from byte 100 on spares the header and hits
  // the schema. The length 2 is needed because the text starts with a zero byte: without it the
  // string would be empty and mean a cut.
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

// A page in the middle of the group table overwritten: found at open by
// the quick check of a file within its limit, and else where it is read,
// as damage of that file, never as a failure of the disk.
TEST(KeyedFileOpen, ADamagedPageIsFoundAtOpenOrWhereItIsRead) {
  TempDir dir;
  {
    Files f(dir.path());
    ASSERT_NO_FATAL_FAILURE(f.open_all());
    // One batch makes the 3000 adds a single commit.
    ASSERT_TRUE(f.engine.begin_batch());
    for (int i = 0; i < 3000; ++i) add_group(f, "Group " + std::to_string(10000 + i));
    ASSERT_TRUE(f.engine.commit_batch());
  }
  const std::string path = dir.file("QVGROUP.DAT");
  // dbstat lists the pages of each table and index; this takes the eleventh leaf of the table
  // itself, not of its key index.
  const std::string page =
      sql_text(path, "SELECT pageno FROM dbstat WHERE name = 'QVG' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 10");
  ASSERT_FALSE(page.empty());
  std::string bytes = slurp(path);
  // Pages count from 1 and are 4096 bytes long, so page 20 starts at byte 19 * 4096 = 77824.
  bytes.replace((std::stoul(page) - 1) * 4096, 4096, std::string(4096, '\x5a'));
  spit(path, bytes);

  for (bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "within the limit" : "beyond the limit");
    Files f(dir.path());
    // A limit of 0 keeps the quick check from finding the page, so the open succeeds and the
    // damage waits for a read.
    if (!checked) f.engine.quick_check_up_to(0);
    std::vector<std::string> halts;
    f.engine.on_disk_failure([&](int code, const std::string& text) {
      halts.push_back(std::to_string(code) + " " + text);
    });
    f.groups.open();
    if (checked) {
      EXPECT_EQ(f.groups.error_code(), file_error::damaged);
      EXPECT_EQ(f.groups.error().substr(0, 35), "DATA FILE IS DAMAGED (QVGROUP.DAT: ") << f.groups.error();
      EXPECT_NE(f.groups.error().find("Page " + page), std::string_view::npos) << f.groups.error();
      // Damage found at open is a refusal told to the caller alone; the handler hears only of
      // damage met by a later read.
      EXPECT_TRUE(halts.empty());
    } else {
      ASSERT_EQ(f.groups.error_code(), 0) << f.groups.error();
      f.groups.set(QVG::QVGRP);
      // Stops at the first report; the bound ends the loop if none of the 3000 reads meets the
      // page.
      for (int i = 0; i < 3000 && halts.empty(); ++i) f.groups.next();
      EXPECT_EQ(halts, std::vector<std::string>{"47 DATA FILE IS DAMAGED (QVGROUP.DAT)"});
    }
  }
  EXPECT_EQ(slurp(path), bytes);
}

TEST(KeyedFileOpen, ADanglingLinkIsRefusedAsSuch) {
  TempDir dir;
  const std::string target = dir.file("gone/QVGROUP.DAT");
  std::filesystem::create_symlink(target, dir.file("QVGROUP.DAT"));
  Files f(dir.path());
  f.groups.open();
  // Not file_not_found, which a caller may answer with create(), as the directory test below does.
  EXPECT_EQ(f.groups.error_code(), file_error::access_denied);
  EXPECT_EQ(f.groups.error(),
            "ACCESS DENIED (QVGROUP.DAT: a symbolic link to " + target + ", which does not exist)");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("QVGROUP.DAT")));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Files that can be written in a directory that cannot (no write permission
// for the user): every file is refused at open, naming the directory, and
// none is created, whatever the files' own permissions.
TEST(KeyedFileOpen, ADirectoryThatCannotBeWrittenIsRefused) {
  TempDir dir;
  {
    Files f(dir.path());
    f.groups.create();
    ASSERT_EQ(f.groups.error_code(), 0) << f.groups.error();
  }
  // Everyone may write the file itself, so only the directory can be the cause of the refusal.
  ASSERT_EQ(::chmod(dir.file("QVGROUP.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  // Run without privileges because root is not held back by permission bits.
  const std::string answer = as_unprivileged([&] {
    Files f(dir.path());
    std::string seen;
    // A call to the handler would add "halt" to the text, so the comparison below also shows that
    // there was none.
    f.engine.on_disk_failure([&](int code, const std::string&) { seen += "halt " + std::to_string(code) + "; "; });
    f.groups.open();
    seen += std::string(f.groups.error()) + "; ";
    f.trans.open();
    // QVTRANS.DAT does not exist, but the directory is checked before the file, so the code is
    // access_denied and create() is not reached.
    if (f.trans.error_code() == file_error::file_not_found) f.trans.create();
    seen += std::string(f.trans.error());
    return seen;
  });
  ::chmod(dir.path().c_str(), 0700);
  const std::string why = "the directory " + dir.path() + " cannot be written: ";
  EXPECT_EQ(answer, "ACCESS DENIED (QVGROUP.DAT: " + why + "Permission denied); ACCESS DENIED (QVTRANS.DAT: " + why +
                        "Permission denied)");
  EXPECT_FALSE(std::filesystem::exists(dir.file("QVTRANS.DAT")));
}

// A groups file of `n` groups, closed.
void make_groups(const std::string& dir, int n) {
  Files f(dir);
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  ASSERT_TRUE(f.engine.begin_batch());
  for (int i = 0; i < n; ++i) add_group(f, "Group " + std::to_string(10000 + i));
  ASSERT_TRUE(f.engine.commit_batch());
}

// A row of the table changed under its key index, which still holds the old
// key: every page is sound, but the index does not match its table. Found at
// open, as damage, with the file left as it is.
TEST(KeyedFileOpen, AnIndexThatDoesNotMatchItsTableIsFoundAtOpen) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_groups(dir.path(), 50));
  const std::string path = dir.file("QVGROUP.DAT");
  const std::string leaf = sql_text(path, "SELECT pageno FROM dbstat WHERE name = 'QVG' AND pagetype = 'leaf' LIMIT 1");
  ASSERT_FALSE(leaf.empty());
  std::string bytes = slurp(path);
  // "Group 10007" in the table's own page becomes "Group 1000X" there alone.
  const std::size_t page_at = (std::stoul(leaf) - 1) * 4096;
  const std::size_t at = bytes.find("GROUP 10007", page_at);
  ASSERT_NE(at, std::string::npos);
  ASSERT_LT(at, page_at + 4096);
  bytes[at + 10] = 'X';
  spit(path, bytes);
  ASSERT_EQ(sql_text(path, "PRAGMA quick_check"), "ok");  // no page is damaged

  Files f(dir.path());
  f.groups.open();
  EXPECT_EQ(f.groups.error_code(), file_error::damaged) << f.groups.error();
  EXPECT_NE(f.groups.error().find("missing from index"), std::string_view::npos) << f.groups.error();
  EXPECT_EQ(slurp(path), bytes);
}

// A write of the group file by another connection, stopped before its end
// with pages already written: what a killed program leaves, a hot journal.
void leave_hot_journal(const std::string& path) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // A cache of a few pages spills the change to the file before its end.
    sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE QVG SET UNIT = 'ZZ';", nullptr, nullptr, nullptr);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(std::filesystem::file_size(path + "-journal") > 0);
}

// The journal of the file's own stopped write is rolled back at open, and
// the file is as before that write. One beside a copy of the file from an
// earlier moment (as a snapshot copied into place) would damage the copy:
// the file is refused, and both are left as they are.
TEST(KeyedFileOpen, AHotJournalIsRolledBackOnlyIntoItsOwnFile) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_groups(dir.path(), 2000));
  const std::string path = dir.file("QVGROUP.DAT");
  const std::string earlier = slurp(path);
  {
    Files f(dir.path());
    ASSERT_NO_FATAL_FAILURE(f.open_all());
    ASSERT_TRUE(f.engine.begin_batch());
    for (int i = 0; i < 2000; ++i) add_group(f, "More " + std::to_string(10000 + i));
    ASSERT_TRUE(f.engine.commit_batch());
  }

  // Its own.
  ASSERT_NO_FATAL_FAILURE(leave_hot_journal(path));
  {
    Files f(dir.path());
    f.groups.open();
    ASSERT_EQ(f.groups.error_code(), 0) << f.groups.error();
    EXPECT_EQ(f.groups.records(), 4000);
  }
  EXPECT_EQ(integrity(path), "ok");
  EXPECT_EQ(sql_text(path, "SELECT count(*) FROM QVG WHERE UNIT = 'ZZ'"), "0");

  // Another's.
  ASSERT_NO_FATAL_FAILURE(leave_hot_journal(path));
  spit(path, earlier);
  const std::string journal = slurp(path + "-journal");
  {
    Files f(dir.path());
    f.groups.open();
    EXPECT_EQ(f.groups.error_code(), file_error::damaged) << f.groups.error();
    EXPECT_NE(f.groups.error().find("the journal beside it, QVGROUP.DAT-journal, is not its own"),
              std::string_view::npos)
        << f.groups.error();
  }
  EXPECT_EQ(slurp(path), earlier);
  EXPECT_EQ(slurp(path + "-journal"), journal);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Nothing left of the trial.
  EXPECT_EQ(names, (std::vector<std::string>{"QVGROUP.DAT", "QVGROUP.DAT-journal", "QVMASTER.DAT", "QVTRANS.DAT"}));
}

// What the first write would meet, refused at open instead: a journal name
// taken by a link (dangling or not) or by a folder, and a file that is a
// link into a directory that cannot be written.
TEST(KeyedFileOpen, WhatTheFirstWriteWouldMeetIsRefusedAtOpen) {
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir);
    const char* why;
  };
  const Case cases[] = {
      {"a dangling link for the journal",
       [](const TempDir& d) { std::filesystem::create_symlink(d.file("gone/j"), d.file("QVGROUP.DAT-journal")); },
       "ACCESS DENIED (QVGROUP.DAT: the journal beside it, QVGROUP.DAT-journal, is a symbolic link)"},
      {"a link for the journal",
       [](const TempDir& d) {
         spit(d.file("elsewhere"), "");
         std::filesystem::create_symlink(d.file("elsewhere"), d.file("QVGROUP.DAT-journal"));
       },
       "ACCESS DENIED (QVGROUP.DAT: the journal beside it, QVGROUP.DAT-journal, is a symbolic link)"},
      {"a folder for the journal",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("QVGROUP.DAT-journal")); },
       "ACCESS DENIED (QVGROUP.DAT: the journal beside it, QVGROUP.DAT-journal, is not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(make_groups(dir.path(), 3));
    c.make(dir);
    Files f(dir.path());
    f.groups.open();
    EXPECT_EQ(f.groups.error(), c.why);
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
  }

  // The file itself in a folder that cannot be written, reached by a link
  // from one that can.
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_directory(dir.file("data"));
  ASSERT_NO_FATAL_FAILURE(make_groups(dir.file("real"), 3));
  std::filesystem::create_symlink(dir.file("real/QVGROUP.DAT"), dir.file("data/QVGROUP.DAT"));
  ASSERT_EQ(::chmod(dir.file("real/QVGROUP.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.file("real").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.file("data").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string answer = as_unprivileged([&] {
    Files f(dir.file("data"));
    f.groups.open();
    return std::string(f.groups.error());
  });
  ::chmod(dir.file("real").c_str(), 0700);
  EXPECT_EQ(answer, "ACCESS DENIED (QVGROUP.DAT: a link into " + dir.file("real") +
                        ", which cannot be written: Permission denied)");
}

}  // namespace
