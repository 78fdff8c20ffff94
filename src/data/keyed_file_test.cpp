#include "data/keyed_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/keyed_file_fixture.h"
#include "support/temp_dir.h"

namespace {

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

// A position carries its key: restored after a set of another key, the
// reads follow the key it was taken in.
TEST_F(KeyedFileTest, RestorePutsBackTheKeyOfThePosition) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 1, "C"));
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 2, "A"));
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 3, "B"));
  f.trans.set(QVT::QVTRNRF);
  f.trans.next();
  ASSERT_EQ(f.t.NTRY, 2);  // "A"
  const KeyedFile::Position saved = f.trans.position();
  f.trans.set(QVT::QVTRN);
  f.trans.next();
  f.trans.restore(saved);
  EXPECT_EQ(f.trans.error_code(), 0);
  EXPECT_EQ(f.trans.pointer(), 2);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 3);  // "B" after "A"
}

// Only the file that made a position can have it back. Any other position is
// refused and changes nothing: the file reads on from where it was, and
// pointer() still names its own record for put() and erase().
TEST_F(KeyedFileTest, RestoreRefusesAPositionOfAnotherFile) {
  for (const char* name : {"Fuel", "Paint", "Tools"}) add_group(f, name);
  TempDir elsewhere;
  std::optional<Files> other(std::in_place, elsewhere.path());
  ASSERT_NO_FATAL_FAILURE(other->open_all());
  for (const char* name : {"A", "B", "C"}) add_group(*other, name);
  struct Case {
    const char* what;
    std::function<KeyedFile::Position()> take;
  };
  const Case cases[] = {
      {"of no file", [] { return KeyedFile::Position(); }},
      {"of the same file in another directory",
       [&] {
         other->groups.set(QVG::QVGRP);
         other->groups.next();  // record 1, which is Fuel here
         return other->groups.position();
       }},
      {"of a file of another layout, on its second key",
       [&] {
         f.trans.set(QVT::QVTRNRF);
         return f.trans.position();
       }},
      // Made again in the same place, the new file may sit where the old one
      // did: it is another file all the same.
      {"of a file that has gone",
       [&] {
         other->groups.set(QVG::QVGRP);
         other->groups.skip(2);
         KeyedFile::Position p = other->groups.position();
         other.emplace(elsewhere.path());
         other->open_all();
         return p;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KeyedFile::Position foreign = c.take();
    f.g.DESC = "Paint";
    f.groups.get(QVG::QVGRP);
    const RecordNumber paint = f.groups.pointer();
    f.groups.restore(foreign);
    EXPECT_EQ(f.groups.error_code(), file_error::bad_position);
    EXPECT_EQ(f.groups.error().substr(0, 25), "POSITION NOT OF THIS FILE");
    EXPECT_EQ(f.groups.pointer(), paint);
    f.groups.next();
    EXPECT_EQ(f.g.DESC.trimmed(), "Tools");
  }
  // The file that has gone, again: its successor refuses it too.
  other->groups.set(QVG::QVGRP);
  const KeyedFile::Position before = other->groups.position();
  other.emplace(elsewhere.path());
  ASSERT_NO_FATAL_FAILURE(other->open_all());
  other->groups.restore(before);
  EXPECT_EQ(other->groups.error_code(), file_error::bad_position);
}

// A rolled-back batch gives back the record numbers of its adds, and a later
// add may be given one of them: a position that names a record read or
// written inside a batch is refused once a batch has been rolled back, while
// one that names a committed record still comes back.
TEST_F(KeyedFileTest, RestoreRefusesARecordNumberThatARollbackGaveBack) {
  add_group(f, "Fuel");
  add_group(f, "Tools");
  struct Case {
    const char* what;
    bool refused;
    std::function<KeyedFile::Position()> take;  // ends with the batch rolled back
  };
  const Case cases[] = {
      {"taken on a record the batch added", true,
       [&] {
         WriteBatch batch(f.engine);
         add_group(f, "Paint");
         return f.groups.position();
       }},
      {"taken after the rollback, on the number it gave back", true,
       [&] {
         { WriteBatch batch(f.engine); add_group(f, "Paint"); }
         return f.groups.position();
       }},
      {"taken inside the batch on a committed record", false,
       [&] {
         f.g.DESC = "Fuel";
         f.groups.get(QVG::QVGRP);
         WriteBatch batch(f.engine);
         KeyedFile::Position p = f.groups.position();
         add_group(f, "Paint");
         return p;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KeyedFile::Position saved = c.take();
    add_group(f, "Glue");  // given the number the rollback gave back
    ASSERT_EQ(f.groups.error_code(), 0);
    f.g.DESC = "Tools";
    f.groups.get(QVG::QVGRP);
    const RecordNumber tools = f.groups.pointer();
    f.groups.restore(saved);
    if (c.refused) {
      EXPECT_EQ(f.groups.error_code(), file_error::bad_position);
      EXPECT_EQ(f.groups.pointer(), tools);
    } else {
      EXPECT_EQ(f.groups.error_code(), 0);
      EXPECT_EQ(f.groups.pointer(), 1);  // Fuel
      f.groups.next();
      EXPECT_EQ(f.g.DESC.trimmed(), "Glue");
    }
    f.g.DESC = "Glue";
    f.groups.get(QVG::QVGRP);
    f.groups.erase();
    ASSERT_EQ(f.groups.error_code(), 0);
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

// The program stores texts padded to their width; a text another tool
// stored reads as the field all the same, whole reads and narrowed alike.
TEST_F(KeyedFileTest, TextsStoredByAnotherToolReadAsTheirField) {
  struct Case {
    const char* stored;  // SQL
    std::string field;   // DESC, 20 characters
  };
  const Case cases[] = {
      {"'Fuel'", "Fuel                "},
      {"'A description longer than twenty'", "A description longer"},
      {"'\xC3\x9C' || 'ber'", "\x9A" "ber                "},  // U-umlaut in UTF-8
      {"'Tab' || char(9) || 'bed'", "Tab?bed             "},  // no code page 437 byte for a tab
      // A text of the field's width, copied a word at a time unless a
      // character in any of its words is not printable ASCII.
      {"'ABCDEFGHIJKLMNOPQRST'", "ABCDEFGHIJKLMNOPQRST"},
      {"char(9) || 'BCDEFGHIJKLMNOPQRST'", "?BCDEFGHIJKLMNOPQRST"},
      {"'ABCDEFGH' || char(9) || 'JKLMNOPQRST'", "ABCDEFGH?JKLMNOPQRST"},
      {"'ABCDEFGHIJKLMNOPQRS' || char(127)", "ABCDEFGHIJKLMNOPQRS?"},
      {"'ABCDEFGHIJKLMNOPQRS' || char(220)", "ABCDEFGHIJKLMNOPQRS\x9A"},
      {"'ABCDEFGHIJ' || char(0) || 'LMNOPQRST'", std::string("ABCDEFGHIJ\0LMNOPQRST", 20)},
      {"''", "                    "},
  };
  add_group(f, "Group");
  const std::string path = dir.file("QVGROUP.DAT");
  for (bool narrowed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.stored) + (narrowed ? ", narrowed" : ""));
      run_sql(path, std::string("UPDATE QVG SET DESC = ") + c.stored);
      if (narrowed) {
        ASSERT_TRUE(f.groups.read_only({&f.g.DESC}));
      }
      f.groups.set(QVG::QVGRP);
      f.groups.next();
      EXPECT_EQ(f.groups.error_code(), 0);
      EXPECT_EQ(f.g.DESC.str(), c.field);
      f.groups.read_all();
    }
  }
}

}  // namespace
