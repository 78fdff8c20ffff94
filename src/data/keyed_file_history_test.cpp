// The engine's parts that the history files need: key components that sort
// from the highest down, a key's reads limited to the records that share its
// first components, skips that tell how far they moved, set operations that
// add from another file and delete by a selection (their keys made in the
// statement as the buffer would make them), and the history files refused
// when they are not ours.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/keyed_file.h"
#include "support/keyed_file_fixture.h"

namespace {

struct HistoryFiles : testing::Test {
  HistoryFiles() {
    f.open_all();
    f.open_history();
  }
  void kept(int run, int ntry, const char* item, const char* desc = "Diesel") {
    f.history.clear();
    f.h.RUN = run;
    f.h.NTRY = static_cast<std::int16_t>(ntry);
    f.h.ITMNO = item;
    f.h.ITMDSC = desc;
    f.h.QTY = ntry;
    f.history.add();
    ASSERT_EQ(f.history.error_code(), 0) << f.history.error();
  }
  /// "run.entry" of every record from the position on, forward.
  std::vector<std::string> read_on() {
    std::vector<std::string> out;
    for (f.history.next(); f.history.error_code() == 0; f.history.next()) {
      out.push_back(std::to_string(f.h.RUN) + "." + std::to_string(f.h.NTRY));
    }
    return out;
  }
  void item(const char* num, const char* desc, double pdqty, double pdamt) {
    f.items.clear();
    f.m.NUM = num;
    f.m.DESC = desc;
    f.m.GRP = "Fuel";
    f.m.PDQTY = pdqty;
    f.m.PDAMT = pdamt;
    f.items.add();
    ASSERT_EQ(f.items.error_code(), 0) << f.items.error();
  }

  TempDir dir;
  Files f{dir.path()};
};

TEST_F(HistoryFiles, TheRunSortsFromTheNewestAndTheEntriesInOrderWithinIt) {
  for (int run : {1, 3, 2}) {
    for (int ntry : {5, -2, 300}) ASSERT_NO_FATAL_FAILURE(kept(run, ntry, "A1"));
  }
  f.history.set(QVH::QVHRUN);
  EXPECT_EQ(read_on(), (std::vector<std::string>{"3.-2", "3.5", "3.300", "2.-2", "2.5", "2.300", "1.-2", "1.5",
                                                 "1.300"}));
}

TEST_F(HistoryFiles, ALimitShowsOnlyTheRecordsThatShareItsFirstComponents) {
  for (const char* item : {"A1", "B2", "C3"}) {
    for (int run = 1; run <= 3; ++run) ASSERT_NO_FATAL_FAILURE(kept(run, (item[0] - 'A') * 10 + run, item));
  }
  f.h.ITMNO = "b2";
  f.h.ITMDSC = "DIESEL";  // letter case folded, as the key orders
  f.history.limit(QVH::QVHITM, 2);
  EXPECT_EQ(read_on(), (std::vector<std::string>{"3.13", "2.12", "1.11"}));
  EXPECT_TRUE(f.history.eof());
  f.history.set(QVH::QVHITM);
  EXPECT_FALSE(f.history.bof());
  EXPECT_FALSE(f.history.eof());
  f.history.previous();
  EXPECT_EQ(f.h.NTRY, 11);  // from start, backward: the limit's last
  EXPECT_EQ(f.history.records_up_to(18), 3);
  EXPECT_EQ(f.history.records_up_to(2), 2);
  EXPECT_EQ(f.history.records(), 9);  // the file's count is not limited
  // Skips count what they pass, and stop at the limit's ends.
  f.history.set(QVH::QVHITM);
  EXPECT_EQ(f.history.skip(5), 3);
  f.history.next();
  EXPECT_NE(f.history.error_code(), 0);
  EXPECT_EQ(f.h.NTRY, 11);
  EXPECT_EQ(f.history.skip(-5), 3);  // past the first, in front of it
  EXPECT_TRUE(f.history.in_front());
  EXPECT_TRUE(f.history.bof());
  f.history.next();
  EXPECT_EQ(f.h.NTRY, 13);
  // Another key leaves the limit aside; lifting it shows everything again.
  f.history.set(QVH::QVHRUN);
  EXPECT_EQ(read_on().size(), 9u);
  f.history.limit(QVH::QVHITM, 0);
  EXPECT_EQ(read_on().size(), 9u);
  // A limit no record reaches: nothing to read, both ends at once.
  f.h.ITMNO = "Z9";
  f.history.limit(QVH::QVHITM, 1);
  EXPECT_TRUE(f.history.eof());
  EXPECT_TRUE(f.history.bof());
  EXPECT_EQ(f.history.records_up_to(18), 0);
  EXPECT_TRUE(read_on().empty());
  EXPECT_EQ(f.history.skip(3), 0);
  EXPECT_EQ(f.history.skip(-3), 0);
}

// Where a skip lands and how far it says it went, on a group file of five
// records A..E: from start, from a record, from in front of the first.
TEST(KeyedFileSkip, ReturnsThePlacesMoved) {
  struct Case {
    const char* from;  // "start", "front" or a group read before the skip
    int n;
    int moved;
    const char* next;  // what a forward read then returns; "none" past the last
  };
  const Case cases[] = {
      {"start", 2, 2, "C"},  {"start", 5, 5, "none"}, {"start", 9, 5, "none"}, {"start", -1, 1, "E"},
      {"start", -4, 4, "B"}, {"start", -5, 5, "A"},   {"start", -9, 5, "A"},   {"B", 2, 2, "E"},
      {"B", 3, 3, "none"},   {"B", 7, 3, "none"},     {"B", -1, 1, "B"},       {"B", -2, 2, "A"},
      {"B", -6, 2, "A"},     {"E", 1, 0, "none"},     {"front", 1, 1, "B"},    {"front", 9, 5, "none"},
      {"front", -1, 0, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << ", skip " << c.n);
    TempDir dir;
    Files f(dir.path());
    f.open_all();
    for (const char* g : {"A", "B", "C", "D", "E"}) ASSERT_NO_FATAL_FAILURE(add_group(f, g));
    f.groups.set(QVG::QVGRP);
    if (std::string(c.from) == "front") {
      f.groups.skip(-9);
    } else if (std::string(c.from) != "start") {
      f.g.DESC = c.from;
      f.groups.get(QVG::QVGRP);
    }
    EXPECT_EQ(f.groups.skip(c.n), c.moved);
    f.groups.next();
    EXPECT_EQ(f.groups.error_code() == 0 ? std::string(f.g.DESC.trimmed()) : "none", c.next);
  }
}

TEST_F(HistoryFiles, AddEachFromMakesTheKeysAsTheBufferWould) {
  // An item whose texts are not plain ASCII, and in another letter case than
  // the transactions that name it.
  ASSERT_NO_FATAL_FAILURE(item("\x82t1", "Caf\x82 cr\x8Ame", 1, 2));
  ASSERT_NO_FATAL_FAILURE(item("B2", "Paint", 0, 0));
  for (int n = 1; n <= 3; ++n) {
    f.trans.clear();
    f.t.NTRY = static_cast<std::int16_t>(n);
    f.t.ITMNO = n == 2 ? "X9" : "\x82T1";
    f.t.ITMDSC = "CAF\x82 CR\x8AME";
    f.t.REF = "R" + std::to_string(n);
    f.t.QTY = n;
    f.trans.add();
    ASSERT_EQ(f.trans.error_code(), 0);
  }
  Selection found;
  found.found_in = &f.items;
  found.key = QVM::QVMAST;
  found.fields = {&f.t.ITMNO, &f.t.ITMDSC};
  f.h.RUN = 7;
  f.h.PSTDAT = 82537;
  f.h.PSTTIM = 235959;
  ASSERT_TRUE(f.engine.begin_batch());
  f.history.add_each_from(f.trans, found);
  ASSERT_EQ(f.history.error_code(), 0) << f.history.error();
  f.trans.erase_each(found);
  ASSERT_EQ(f.trans.error_code(), 0) << f.trans.error();
  ASSERT_TRUE(f.engine.commit_batch());
  EXPECT_EQ(f.history.records(), 2);
  EXPECT_EQ(f.trans.records(), 1);
  // Found by the item's own key value, as the buffer makes it.
  f.h.ITMNO = "\x82t1";
  f.h.ITMDSC = "caf\x82 cr\x8Ame";
  f.history.limit(QVH::QVHITM, 2);
  EXPECT_EQ(read_on(), (std::vector<std::string>{"7.1", "7.3"}));
  EXPECT_EQ(f.h.REF.trimmed(), "R3");
  EXPECT_EQ(f.h.PSTTIM, 235959);
  EXPECT_EQ(f.h.ITMDSC.trimmed(), "CAF\x82 CR\x8AME");  // the transaction's own text
  f.history.limit(QVH::QVHITM, 0);
  f.h.RUN = 7;
  f.h.NTRY = 3;
  f.history.get(QVH::QVHRUN);
  EXPECT_EQ(f.history.error_code(), 0);
  f.trans.set(QVT::QVTRN);
  f.trans.next();
  EXPECT_EQ(f.t.NTRY, 2);

  // The periods of the items that have one.
  Selection open;
  open.nonzero = {&f.m.PDQTY, &f.m.PDAMT};
  f.c.RUN = 1;
  f.closed.add_each_from(f.items, open);
  ASSERT_EQ(f.closed.error_code(), 0) << f.closed.error();
  EXPECT_EQ(f.closed.records(), 1);
  f.c.NUM = "\x82T1";
  f.c.DESC = "CAF\x82 CR\x8AME";
  f.c.RUN = 1;
  f.closed.get(QVC::QVCITM);
  ASSERT_EQ(f.closed.error_code(), 0);
  EXPECT_EQ(f.c.PDAMT, 2);
  EXPECT_EQ(f.c.GRP.trimmed(), "Fuel");
  // Once more under the same number: every key taken, nothing added.
  f.closed.add_each_from(f.items, open);
  EXPECT_EQ(f.closed.error_code(), file_error::duplicate_key);
  EXPECT_EQ(f.closed.records(), 1);
}

TEST_F(HistoryFiles, SetOperationsRefuseWhatWouldTakeEveryRecordOrNoField) {
  ASSERT_NO_FATAL_FAILURE(add_trans(f, 1));
  f.trans.erase_each(Selection{});
  EXPECT_EQ(f.trans.error_code(), file_error::access_denied);
  Selection wrong;
  wrong.nonzero = {&f.m.PDQTY};  // a field of another file's buffer
  f.trans.erase_each(wrong);
  EXPECT_EQ(f.trans.error_code(), file_error::access_denied);
  // Keys with duplicates need each record's number: not by set.
  f.trans.add_each_from(f.items, Selection{.nonzero = {&f.m.PDQTY}, .found_in = nullptr, .key = 0, .fields = {}});
  EXPECT_EQ(f.trans.error_code(), file_error::access_denied);
  EXPECT_EQ(f.trans.records(), 1);
}

TEST_F(HistoryFiles, ABatchRolledBackTakesItsSetOperationsBack) {
  ASSERT_NO_FATAL_FAILURE(item("A1", "Diesel", 1, 1));
  Selection open;
  open.nonzero = {&f.m.PDQTY, &f.m.PDAMT};
  f.c.RUN = 1;
  ASSERT_TRUE(f.engine.begin_batch());
  f.closed.add_each_from(f.items, open);
  ASSERT_EQ(f.closed.records(), 1);
  f.engine.rollback_batch();
  EXPECT_EQ(f.closed.records(), 0);
  f.closed.set(QVC::QVCRUN);
  f.closed.next();
  EXPECT_EQ(f.closed.error_code(), file_error::not_available);
}

// A cost item file put where the history goes is not a history file.
TEST_F(HistoryFiles, AnotherOfOurFilesUnderAHistoryNameIsRefused) {
  TempDir other;
  std::filesystem::copy_file(dir.file("QVMASTER.DAT"), other.file("QVHIST.DAT"));
  Files g(other.path());
  g.history.open();
  EXPECT_EQ(g.history.error_code(), file_error::not_our_file);
  EXPECT_NE(g.history.error().find("no table QVH"), std::string_view::npos) << g.history.error();
}

}  // namespace
