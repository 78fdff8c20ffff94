#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "data/held_adds.h"
#include "data/keyed_file.h"
#include "support/keyed_file_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Key order

TEST_F(KeyedFileTest, DuplicatesKeepTheOrderAdded) {
  const char* refs[] = {"B", "A", "B", "A", "B"};
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(add_trans(f, i + 1, refs[i]));
  // The two A records (2 and 4) come before the three B records, and equals stay in the order
  // added.
  EXPECT_EQ(entries(f, QVT::QVTRNRF), (std::vector<int>{2, 4, 1, 3, 5}));
  // The lookup folds "b" to "B" and must stop on the first of the three equals, entry 1, from
  // which next goes on to 3.
  f.t.REF = "b";
  f.trans.get(QVT::QVTRNRF);
  EXPECT_EQ(f.t.NTRY, 1);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 3);
  f.t.REF = "B";
  f.trans.set_at(QVT::QVTRNRF);
  // One step back and one forward must end on the first B again, not on the second.
  f.trans.skip(-1);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 1);
  // Rewriting a record keeps its place among its equals.
  f.t.NTRY = 3;
  // The get loads entry 3 as stored, so the put changes AMT alone, both stored keys stay equal and
  // the fields-only statement is enough.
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

// Adds inside a batch write their row with its record number in one
// statement: the numbers still follow the file's own, are never given
// twice (a record deleted in the batch keeps its number taken), a
// duplicate is refused and takes none, and after a rolled back batch the
// next number is read afresh.
TEST_F(KeyedFileTest, AddsInABatchTakeTheFilesNextNumbersAndNeverOneTwice) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 1, "A"));
  const RecordNumber first = f.trans.pointer();
  std::vector<RecordNumber> numbers;
  ASSERT_TRUE(f.engine.begin_batch());
  for (int ntry : {2, 3}) {
    ASSERT_NO_FATAL_FAILURE(add_trans(f, ntry, "B"));
    numbers.push_back(f.trans.pointer());
  }
  f.trans.erase();  // entry 3
  ASSERT_EQ(f.trans.error_code(), 0);
  f.trans.clear();
  f.t.NTRY = 2;  // a duplicate: refused, no number taken
  f.trans.add();
  EXPECT_EQ(f.trans.error_code(), file_error::duplicate_key);
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 4, "B"));
  numbers.push_back(f.trans.pointer());
  ASSERT_TRUE(f.engine.commit_batch());
  EXPECT_EQ(numbers, (std::vector<RecordNumber>{first + 1, first + 2, first + 3}));

  // A batch rolled back gives its numbers back to no one: the next batch
  // reads the file's own.
  ASSERT_TRUE(f.engine.begin_batch());
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 5, "C"));
  f.engine.rollback_batch();
  ASSERT_TRUE(f.engine.begin_batch());
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 6, "C"));
  const RecordNumber after_rollback = f.trans.pointer();
  ASSERT_TRUE(f.engine.commit_batch());
  EXPECT_GT(after_rollback, first + 3);

  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 2, 4, 6}));
  EXPECT_EQ(integrity(dir.file("QVTRANS.DAT")), "ok");
}

// Held adds write many records to a statement: every record lands with the
// file's next numbers and both its keys, whether it went in a full
// statement or in the rest; a record whose unique key is on file, or was
// held before it in the same statement or an earlier one, is refused by
// its tag, in order, and the others go in all the same.
TEST_F(KeyedFileTest, HeldAddsAddManyToAStatementAndRefuseEachDuplicateByItsTag) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 5, "ON FILE"));
  const RecordNumber first = f.trans.pointer();
  std::vector<long> refused;
  ASSERT_TRUE(f.engine.begin_batch());
  {
    HeldAdds held(f.trans, [&](long tag) { refused.push_back(tag); });
    // Entries 1 .. 150 (2 full statements and 22 more), of which 5 is on
    // file, 70 comes twice within the second statement and 20 comes again
    // in the rest.
    for (int i = 1; i <= 152; ++i) {
      const int ntry = i == 100 ? 70 : i == 140 ? 20 : i > 140 ? i - 2 : i > 100 ? i - 1 : i;
      f.trans.clear();
      f.t.NTRY = static_cast<std::int16_t>(ntry);
      f.t.REF = "R" + std::to_string(i % 7);
      f.t.AMT = i;
      ASSERT_TRUE(held.add(i)) << f.trans.error();
    }
    f.t.REF = "KEPT";
    ASSERT_TRUE(held.write()) << f.trans.error();
    EXPECT_EQ(f.t.REF.trimmed(), "KEPT");  // the buffer as it was
  }
  ASSERT_TRUE(f.engine.commit_batch());
  EXPECT_EQ(refused, (std::vector<long>{5, 100, 140}));
  EXPECT_EQ(f.trans.records(), 1 + 152 - 3);
  std::vector<int> expected;
  for (int i = 1; i <= 150; ++i) expected.push_back(i);
  EXPECT_EQ(entries(f, QVT::QVTRN), expected);
  // Each record as it was held, under both keys, numbered after the file's.
  f.t.NTRY = 70;
  f.trans.get(QVT::QVTRN);
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(f.t.AMT, 70);
  EXPECT_GT(f.trans.pointer(), first);
  f.t.REF = "R0";
  f.trans.get(QVT::QVTRNRF);
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(f.t.NTRY, 7);
  EXPECT_EQ(integrity(dir.file("QVTRANS.DAT")), "ok");

  // Outside a batch each record is added at once, a duplicate refused then.
  refused.clear();
  HeldAdds held(f.trans, [&](long tag) { refused.push_back(tag); });
  set_trans(f, 151);
  ASSERT_TRUE(held.add(1));
  EXPECT_EQ(f.trans.records(), 151);
  set_trans(f, 151);
  ASSERT_TRUE(held.add(2));
  EXPECT_EQ(refused, (std::vector<long>{2}));
  EXPECT_EQ(f.trans.error_code(), 0);
}

// A write refused inside a statement of held adds (here a full disk at the
// 70th record) fails the add that wrote it, with the file's error, and the
// batch leaves nothing.
TEST_F(KeyedFileTest, AFailedStatementOfHeldAddsFailsAndTheBatchLeavesNothing) {
  ASSERT_TRUE(f.engine.begin_batch());
  f.engine.inject_write_error(70, file_error::disk_full);
  bool failed = false;
  {
    HeldAdds held(f.trans, [](long) { ADD_FAILURE() << "no duplicate here"; });
    for (int i = 1; i <= 130 && !failed; ++i) {
      set_trans(f, i);
      failed = !held.add(i);
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(f.trans.error_code(), file_error::disk_full);
  f.engine.rollback_batch();
  EXPECT_EQ(f.trans.records(), 0);
  EXPECT_EQ(entries(f, QVT::QVTRN), std::vector<int>{});
}

TEST_F(KeyedFileTest, TextKeysFoldOnlyLowerCaseLetters) {
  // The last name starts with byte 0x84, which must compare as unsigned: as a signed char it would
  // sort before the blank.
  for (const char* g : {"[x", "b", "Zed", "a", " a", "\x84" "tsch", "A1"}) add_group(f, g);
  // ' ' < 'A' (a) < "A1" < 'B' (b) < 'Z' < '[' < 0x84 (not folded to anything)
  EXPECT_EQ(groups(f), (std::vector<std::string>{" a", "a", "A1", "b", "Zed", "[x", "\x84" "tsch"}));
  // Differs from the stored "b" only in case, so the unique key refuses it and the count stays at
  // 7.
  add_group(f, "B");
  EXPECT_EQ(f.groups.error_code(), file_error::duplicate_key);
  EXPECT_EQ(f.groups.error().substr(0, 21), "CREATES DUPLICATE KEY");
  EXPECT_EQ(f.groups.records(), 7);
  // Folding applies to the key, not to the column: the search for "zED" brings back the text as it
  // was added.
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
  // Adding leaves the buffer as it is, so NUM is still "A1" and only the second part of the key
  // differs, by case.
  f.m.DESC = "DIESEL";
  f.items.add();
  EXPECT_EQ(f.items.error_code(), file_error::duplicate_key);
  // The same NUM with another DESC is a new key, as only the pair must be unique.
  f.m.DESC = "Petrol";
  f.items.add();
  EXPECT_EQ(f.items.error_code(), 0);
  EXPECT_EQ(f.items.records(), 2);
}

TEST_F(KeyedFileTest, NegativeEntryNumbersSortFirst) {
  // Includes both ends of the 16-bit range. Stored keys are blobs, which SQLite compares byte by
  // byte; plain two's complement would put -1 (FF FF) after 32767 (7F FF).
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
  // The position took the new key value 10, so the record before it is 5, not 1 as it would be
  // from the old place.
  f.trans.previous();
  EXPECT_EQ(f.t.NTRY, 5);
  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 3, 4, 5, 10}));
  // A rewrite onto a taken value is refused and changes nothing.
  f.t.NTRY = 10;
  f.trans.get(QVT::QVTRN);
  f.t.NTRY = 4;
  // The fields-only statement finds that the keys differ and writes nothing; the full rewrite then
  // meets entry 4 in the unique key.
  f.trans.put();
  EXPECT_EQ(f.trans.error_code(), file_error::duplicate_key);
  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 3, 4, 5, 10}));
  // Nothing current after a delete: nothing to rewrite.
  f.trans.erase();
  // The refused put left the pointer on the record, so the erase removed entry 10 and set the
  // pointer to 0. This put stops at that zero, before it prepares a statement.
  f.trans.put();
  EXPECT_EQ(f.trans.error_code(), file_error::not_available);
  EXPECT_EQ(f.trans.records(), 4);
}

// A rewrite that keeps every key writes the fields alone; one that changes
// any key, a key with duplicates included, moves the record in that key.
TEST_F(KeyedFileTest, RewriteMovesTheRecordInTheKeysItChangesOnly) {
  const char* refs[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(add_trans(f, i + 1, refs[i]));
  f.t.NTRY = 1;
  f.trans.get(QVT::QVTRN);
  // Only REF changes: entry 1 moves behind B and C in QVTRNRF and keeps its place in QVTRN.
  f.t.REF = "D";
  f.trans.put();
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(entries(f, QVT::QVTRNRF), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 2, 3}));
  f.t.NTRY = 2;
  f.trans.get(QVT::QVTRN);
  f.t.AMT = 42;
  f.trans.put();
  ASSERT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(entries(f, QVT::QVTRNRF), (std::vector<int>{2, 3, 1}));
  // Reads entry 2 through the other key, to show that the fields-only rewrite is seen from there
  // too.
  f.t.REF = "b";
  f.trans.get(QVT::QVTRNRF);
  EXPECT_EQ(f.t.NTRY, 2);
  EXPECT_EQ(f.t.AMT, 42);
  EXPECT_EQ(integrity(dir.file("QVTRANS.DAT")), "ok");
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
  // The count picks the write that fails: "One" passes, "Two" is refused before any statement
  // runs, and "Three" passes because the error is used up.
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
  // Committed before the batch begins, so it must outlive the rollback.
  add_group(f, "Fuel");
  ASSERT_TRUE(f.engine.begin_batch());
  EXPECT_FALSE(f.engine.begin_batch());  // batches do not nest
  add_group(f, "Tools");
  add_trans(f, 1);
  f.t.NTRY = 1;
  f.trans.get(QVT::QVTRN);
  f.trans.erase();
  add_trans(f, 2);
  // Folds to the key of "Fuel". The savepoint inside add undoes this insert alone, so "Tools"
  // stays and the count is 2.
  add_group(f, "FUEL");  // refused; the batch goes on
  EXPECT_EQ(f.groups.error_code(), file_error::duplicate_key);
  EXPECT_EQ(f.groups.records(), 2);
  f.engine.rollback_batch();
  // The record counts are kept in memory and must go back with the files: groups from 2 to 1,
  // transactions from 1 to 0.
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
// Number fields zeroed in every record

struct KeyedFileZeroEach : KeyedFileTest {
  void SetUp() override {
    KeyedFileTest::SetUp();
    // Added out of key order, so that a listing in key order can't be mistaken for the order
    // added. TDQTY is there to show that a field not named keeps its value.
    for (const char* num : {"C3", "A1", "B2"}) {
      f.items.clear();
      f.m.NUM = num;
      f.m.DESC = "Item";
      f.m.PDQTY = 5;
      f.m.PDAMT = 7.25;
      f.m.TDQTY = 9;
      f.items.add();
      ASSERT_EQ(f.items.error_code(), 0);
    }
  }
  /// "NUM=PDQTY/PDAMT/TDQTY" of every item in key order, read through `files`.
  static std::vector<std::string> items(Files& files) {
    std::vector<std::string> out;
    files.items.set(QVM::QVMAST);
    // Any error code ends the loop, the end of the file included. Each step overwrites the buffer
    // files.m.
    for (files.items.next(); files.items.error_code() == 0; files.items.next()) {
      char line[64];
      std::snprintf(line, sizeof line, "%s=%g/%g/%g", std::string(files.m.NUM.trimmed()).c_str(), files.m.PDQTY,
                    files.m.PDAMT, files.m.TDQTY);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(KeyedFileZeroEach, ZeroesTheFieldsOfEveryRecordDurablyAndNothingElse) {
  // Moves the position onto A1, so that the next after zero_each tells a return to the start (A1
  // again) from a position left alone (B2).
  f.items.set(QVM::QVMAST);
  f.items.next();
  f.items.zero_each({&f.m.PDQTY, &f.m.PDAMT});
  ASSERT_EQ(f.items.error_code(), 0) << f.items.error();
  EXPECT_EQ(f.m.PDQTY, 5) << "the buffer is left alone";
  EXPECT_FALSE(f.engine.in_batch());
  // At start of its key afterwards.
  f.items.next();
  EXPECT_EQ(f.m.NUM, "A1");
  Files again(dir.path());
  ASSERT_NO_FATAL_FAILURE(again.open_all());
  EXPECT_EQ(items(again), (std::vector<std::string>{"A1=0/0/9", "B2=0/0/9", "C3=0/0/9"}));
  EXPECT_EQ(integrity(dir.file("QVMASTER.DAT")), "ok");
}

TEST_F(KeyedFileZeroEach, InsideABatchTheBatchDecides) {
  {
    WriteBatch batch(f.engine);
    f.items.zero_each({&f.m.PDQTY});
    ASSERT_EQ(f.items.error_code(), 0);
    EXPECT_EQ(items(f), (std::vector<std::string>{"A1=0/7.25/9", "B2=0/7.25/9", "C3=0/7.25/9"}));
  }
  // The guard went out of scope without a commit, so PDQTY is 5 again.
  EXPECT_EQ(items(f), (std::vector<std::string>{"A1=5/7.25/9", "B2=5/7.25/9", "C3=5/7.25/9"}));
}

TEST_F(KeyedFileZeroEach, ARefusedWriteOrAFieldThatIsNoNumberOutsideTheKeysChangesNothing) {
  // Used up by the first call below, so the second is refused for its field alone.
  f.engine.inject_write_error(1, file_error::disk_full);
  f.items.zero_each({&f.m.PDQTY});
  EXPECT_EQ(f.items.error_code(), file_error::disk_full);
  // Its address matches no real field of the layout. All fields are checked before the update
  // runs, so the valid PDQTY beside it isn't zeroed either.
  const double not_a_field = 0;
  f.items.zero_each({&f.m.PDQTY, &not_a_field});
  EXPECT_NE(f.items.error_code(), 0);
  EXPECT_EQ(items(f), (std::vector<std::string>{"A1=5/7.25/9", "B2=5/7.25/9", "C3=5/7.25/9"}));
}

// ---------------------------------------------------------------------------
// The batch guard

TEST_F(KeyedFileTest, AWriteBatchCommitsItsWritesOnRequest) {
  add_group(f, "Fuel");
  {
    WriteBatch batch(f.engine);
    ASSERT_TRUE(batch.held());
    EXPECT_TRUE(f.engine.in_batch());
    add_group(f, "Tools");
    add_trans(f, 7);
    // Deletes a record committed before the batch, so the one commit has to carry adds and a
    // delete across two files.
    f.g.DESC = "Fuel";
    f.groups.get(QVG::QVGRP);
    f.groups.erase();
    EXPECT_TRUE(batch.commit());
    EXPECT_FALSE(f.engine.in_batch());
    EXPECT_FALSE(batch.commit());  // a batch commits once
  }
  Files again(dir.path());
  ASSERT_NO_FATAL_FAILURE(again.open_all());
  EXPECT_EQ(groups(again), std::vector<std::string>{"Tools"});
  EXPECT_EQ(entries(again, QVT::QVTRN), std::vector<int>{7});
}

// However the guard's scope ends without a commit, nothing of the batch is
// left: not in the files, not in the record counts.
TEST_F(KeyedFileTest, AWriteBatchLeftWithoutACommitLeavesNothing) {
  add_group(f, "Fuel");
  add_trans(f, 1);
  struct Case {
    const char* what;
    bool throws;
  };
  for (const Case& c : {Case{"the scope ends", false}, Case{"a ProgramEnd passes through", true}}) {
    SCOPED_TRACE(c.what);
    try {
      WriteBatch batch(f.engine);
      ASSERT_TRUE(batch.held());
      add_group(f, "Tools");
      // Rewrites a record that was there before the batch; the AMT check at the end shows whether
      // this was undone.
      f.t.NTRY = 1;
      f.trans.get(QVT::QVTRN);
      f.t.AMT = 99;
      f.trans.put();
      add_trans(f, 2);
      EXPECT_EQ(f.trans.records(), 2);
      // Unwinding destroys the guard before the handler is entered, so the checks after the try
      // block see the batch already ended in both cases.
      if (c.throws) throw ProgramEnd{1, "halted"};
    } catch (const ProgramEnd&) {
    }
    EXPECT_FALSE(f.engine.in_batch());
    EXPECT_EQ(f.groups.records(), 1);
    EXPECT_EQ(f.trans.records(), 1);
  }
  Files again(dir.path());
  ASSERT_NO_FATAL_FAILURE(again.open_all());
  EXPECT_EQ(groups(again), std::vector<std::string>{"Fuel"});
  EXPECT_EQ(entries(again, QVT::QVTRN), std::vector<int>{1});
  again.t.NTRY = 1;
  again.trans.get(QVT::QVTRN);
  // The amount from the first add, not the 99 written inside the batches.
  EXPECT_EQ(again.t.AMT, 1.5);
}

// Batches do not nest: a guard made inside a batch holds nothing, and its
// end leaves the batch around it alone.
TEST_F(KeyedFileTest, AWriteBatchInsideABatchHoldsNothing) {
  WriteBatch outer(f.engine);
  ASSERT_TRUE(outer.held());
  add_group(f, "Fuel");
  {
    WriteBatch inner(f.engine);
    EXPECT_FALSE(inner.held());
    // Belongs to the outer batch, so it is kept when the outer guard commits.
    add_group(f, "Tools");
    EXPECT_FALSE(inner.commit());
  }
  EXPECT_TRUE(f.engine.in_batch());
  EXPECT_TRUE(outer.commit());
  Files again(dir.path());
  ASSERT_NO_FATAL_FAILURE(again.open_all());
  EXPECT_EQ(groups(again), (std::vector<std::string>{"Fuel", "Tools"}));
}

}  // namespace
