#include "data/keyed_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/keyed_file_fixture.h"
#include "support/lock_probe.h"
#include "support/temp_dir.h"

namespace {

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

// How a script reads: a search for every read; inside a run of reads, where
// reads step on; or inside a run with the cost items read narrowed to the
// fields the script fills and notes, as a report reads them (made whole
// again before each write, as a writer must).
enum class Reading { searched, in_a_run, narrowed };

// A random script of reads, skips, positionings, gets and writes over two
// files, with batches among them, run on copies of the same files, read in
// each of the ways. Every step must give the same result in all of them.
std::vector<std::string> run_script(const std::string& dir, Reading reading, unsigned seed, int steps) {
  const bool in_a_run = reading != Reading::searched;
  Files f(dir);
  f.open_all();
  auto narrow = [&] {
    if (reading == Reading::narrowed) {
      EXPECT_TRUE(f.items.read_only({&f.m.NUM, &f.m.DESC, &f.m.GRP, &f.m.TDAMT}));
    }
  };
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
    if (items) f.items.read_all();
    fill(items, v);
    if (op == 0) file.add();
    if (op == 1) file.put();
    if (op == 2) file.erase();
    note(op == 0 ? "add" : op == 1 ? "put" : "erase", file);
    if (items) narrow();
  };
  narrow();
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

TEST(KeyedFileRuns, ReadsInARunOrNarrowedGiveWhatASearchForEachReadGives) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TempDir searched;
    const std::vector<std::string> b = run_script(searched.path(), Reading::searched, seed, 1000);
    for (Reading reading : {Reading::in_a_run, Reading::narrowed}) {
      SCOPED_TRACE(reading == Reading::narrowed ? "narrowed" : "in a run");
      TempDir d;
      const std::vector<std::string> a = run_script(d.path(), reading, seed, 1000);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Narrowed passes

TEST_F(KeyedFileTest, ANarrowedPassFillsOnlyItsFieldsUntilReadAllMakesTheBufferWhole) {
  for (int i = 1; i <= 3; ++i) {
    f.trans.clear();
    f.t.NTRY = static_cast<std::int16_t>(i);
    f.t.REF = "REF" + std::to_string(i);
    f.t.ITMDSC = "Item " + std::to_string(i);
    f.t.AMT = i * 1.5;
    f.trans.add();
    ASSERT_EQ(f.trans.error_code(), 0);
  }
  for (bool in_a_run : {false, true}) {
    SCOPED_TRACE(in_a_run ? "in a run" : "outside a run");
    std::unique_ptr<ReadSnapshot> run;
    if (in_a_run) run = std::make_unique<ReadSnapshot>(f.engine);
    f.trans.clear();
    f.t.ITMDSC = "held";
    ASSERT_TRUE(f.trans.read_only({&f.t.AMT, &f.t.NTRY}));
    f.trans.set(QVT::QVTRN);
    f.trans.next();
    f.trans.next();
    EXPECT_EQ(f.trans.error_code(), 0);
    EXPECT_EQ(f.t.NTRY, 2);
    EXPECT_EQ(f.t.AMT, 3.0);
    EXPECT_EQ(f.t.ITMDSC.trimmed(), "held");  // not read
    EXPECT_EQ(f.t.REF.trimmed(), "");
    EXPECT_EQ(f.trans.pointer(), 2);
    EXPECT_FALSE(f.trans.eof());

    f.trans.next();
    f.trans.next();  // past the last: the position stays on it
    EXPECT_EQ(f.trans.error_code(), file_error::not_available);
    f.trans.read_all();
    EXPECT_EQ(f.trans.error_code(), file_error::not_available);  // as the last read left it
    EXPECT_EQ(f.t.NTRY, 3);
    EXPECT_EQ(f.t.ITMDSC.trimmed(), "Item 3");  // the whole record now
    EXPECT_EQ(f.t.REF.trimmed(), "REF3");
    EXPECT_EQ(f.trans.pointer(), 3);
    f.trans.previous();
    EXPECT_EQ(f.t.NTRY, 2);
    EXPECT_EQ(f.t.REF.trimmed(), "REF2");
  }
}

// Transaction 1, "Invoice 1", read with its entry number alone into a
// buffer whose reference is another record's.
void read_in_part(Files& f) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 1, "Invoice 1"));
  ASSERT_TRUE(f.trans.read_only({&f.t.NTRY}));
  f.t.REF = "another record's";
  f.trans.set(QVT::QVTRN);
  f.trans.next();
  ASSERT_EQ(f.trans.error_code(), 0);
}

TEST_F(KeyedFileTest, ARecordReadInPartIsNeverRewrittenFromItsBuffer) {
  ASSERT_NO_FATAL_FAILURE(read_in_part(f));
  const std::string path = dir.file("QVTRANS.DAT");
  const std::string stored = "SELECT NTRY || ' ' || trim(REF) || ' ' || AMT FROM QVT";
  f.t.AMT = 99;
  f.trans.put();
  EXPECT_EQ(f.trans.error_code(), file_error::access_denied);
  EXPECT_EQ(sql_text(path, stored), "1 Invoice 1 1.5");

  f.trans.read_all();
  EXPECT_EQ(f.t.REF.trimmed(), "Invoice 1");
  f.t.AMT = 99;
  f.trans.put();
  EXPECT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(sql_text(path, stored), "1 Invoice 1 99.0");
}

TEST_F(KeyedFileTest, ARecordReadInPartAndDeletedLeavesNoPartOfItInTheBuffer) {
  ASSERT_NO_FATAL_FAILURE(read_in_part(f));
  f.trans.erase();
  ASSERT_EQ(f.trans.error_code(), 0);
  f.trans.read_all();
  EXPECT_EQ(f.t.NTRY, 0);
  EXPECT_EQ(f.t.REF.trimmed(), "");
}

TEST_F(KeyedFileTest, FieldsNotOfTheBufferLeaveEveryReadWhole) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 1, "Invoice 1"));
  QVT elsewhere;
  EXPECT_FALSE(f.trans.read_only({&f.t.NTRY, &elsewhere.REF}));
  EXPECT_FALSE(f.trans.read_only({reinterpret_cast<const char*>(&f.t.REF) + 1}));  // inside a field
  f.trans.set(QVT::QVTRN);
  f.trans.next();
  EXPECT_EQ(f.t.REF.trimmed(), "Invoice 1");
}

}  // namespace
