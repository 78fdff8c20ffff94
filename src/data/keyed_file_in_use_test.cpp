// A data file that another program holds locked for longer than the wait is
// in use, not failed: each operation changes nothing, asks the in-use
// handler, runs again whole when it says so, and else reports 49. Nothing of
// it reaches the failure handler.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "data/keyed_file.h"
#include "support/keyed_file_fixture.h"
#include "support/lock_probe.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kInUse = "FILE IN USE BY ANOTHER PROGRAM (QVGROUP.DAT)";

class KeyedFileInUseTest : public KeyedFileTest {
 protected:
  void SetUp() override {
    KeyedFileTest::SetUp();
    add_group(f, "Fuel");
    add_group(f, "Tools");
    f.engine.wait_for_locks(10);
    f.engine.on_disk_failure([this](int code, const std::string& text) {
      ADD_FAILURE() << "a disk failure: " << code << " " << text;
    });
    f.engine.on_file_in_use([this](const std::string& text) {
      asked.push_back(text);
      return answer(static_cast<int>(asked.size()));
    });
  }

  std::string path() const { return dir.file("QVGROUP.DAT"); }

  /// What the handler says when it is asked for the nth time: give up
  /// unless told otherwise.
  std::function<bool(int)> answer = [](int) { return false; };
  std::vector<std::string> asked;
};

struct Operation {
  const char* name;
  std::function<void(Files&)> run;
  bool in_run_of_reads = false;
};

// Every operation that reaches the file, with the group file positioned on
// "Fuel", its first record.
const Operation kOperations[] = {
    {"next", [](Files& f) { f.groups.next(); }},
    {"next in a run of reads", [](Files& f) { f.groups.next(); }, true},
    {"previous", [](Files& f) { f.groups.previous(); }},
    {"skip", [](Files& f) { f.groups.skip(1); }},
    {"eof", [](Files& f) { f.groups.eof(); }},
    {"bof", [](Files& f) { f.groups.bof(); }},
    {"get by key", [](Files& f) { f.g.DESC = "Tools"; f.groups.get(QVG::QVGRP); }},
    {"get by number", [](Files& f) { f.groups.get(RecordNumber{2}); }},
    {"add", [](Files& f) { add_group(f, "Paint"); }},
    {"put", [](Files& f) { f.g.UNIT = "KG"; f.groups.put(); }},
    {"erase", [](Files& f) { f.groups.erase(); }},
    {"next of a narrowed pass", [](Files& f) {
       f.groups.read_only({&f.g.DESC});
       f.groups.next();
     }, true},
};

TEST_F(KeyedFileInUseTest, EveryOperationGivenUpReportsInUseAndChangesNothing) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    asked.clear();
    f.g.DESC = "Fuel";
    f.groups.get(QVG::QVGRP);
    ASSERT_EQ(f.groups.error_code(), 0);
    const RecordNumber was = f.groups.pointer();
    {
      ReadSnapshot reads(f.engine);
      if (!op.in_run_of_reads) reads.release();
      HeldLock other(path(), HeldLock::exclusive);
      op.run(f);
      EXPECT_EQ(f.groups.error_code(), file_error::in_use);
      EXPECT_EQ(f.groups.error(), kInUse);
      EXPECT_EQ(asked, std::vector<std::string>{kInUse});
      EXPECT_EQ(f.groups.pointer(), was);
      other.release();
      // The same operation goes through once the other program lets go,
      // in the run of reads too.
      op.run(f);
      EXPECT_EQ(asked.size(), 1u);
    }
    EXPECT_EQ(lock_exclusively(path()), SQLITE_OK);
    // Put back what the second run changed.
    f.g.DESC = "Paint";
    f.groups.get(QVG::QVGRP);
    if (f.groups.error_code() == 0) f.groups.erase();
    f.g.DESC = "Fuel";
    f.groups.get(QVG::QVGRP);
    if (f.groups.error_code() != 0) add_group(f, "Fuel");
    f.g.UNIT = "EA";
    f.groups.put();
  }
  EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Tools"}));
  EXPECT_EQ(integrity(path()), "ok");
}

TEST_F(KeyedFileInUseTest, TryingAgainRunsTheOperationWholeOnce) {
  HeldLock other(path(), HeldLock::exclusive);
  answer = [&](int n) {
    if (n == 2) other.release();
    return true;
  };
  add_group(f, "Paint");
  EXPECT_EQ(f.groups.error_code(), 0) << f.groups.error();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(f.groups.records(), 3);
  EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Paint", "Tools"}));
  EXPECT_EQ(sql_text(path(), "SELECT count(*) FROM QVG"), "3");
}

TEST_F(KeyedFileInUseTest, AWriteWaitsForAReaderToFinish) {
  HeldLock reader(path(), HeldLock::read);
  answer = [&](int) {
    reader.release();
    return true;
  };
  f.g.DESC = "Fuel";
  f.groups.get(QVG::QVGRP);
  EXPECT_TRUE(asked.empty()) << "a reader does not hold off a read";
  f.g.UNIT = "KG";
  f.groups.put();
  EXPECT_EQ(f.groups.error_code(), 0) << f.groups.error();
  EXPECT_EQ(asked, std::vector<std::string>{kInUse});
  EXPECT_EQ(sql_text(path(), "SELECT trim(UNIT) FROM QVG WHERE trim(\"DESC\") = 'Fuel'"), "KG");
}

// A batch over two files, as posting makes one: a write lock another program
// holds stops its begin, a reader its commit; both are tried again as they
// stand, and a commit given up leaves nothing of the batch in the files.
TEST_F(KeyedFileInUseTest, ABatchIsTriedAgainAtItsBeginAndItsCommit) {
  add_trans(f, 1);
  const std::string trans = dir.file("QVTRANS.DAT");
  for (bool give_up : {true, false}) {
    SCOPED_TRACE(give_up ? "the commit given up" : "the commit tried again");
    asked.clear();
    HeldLock writer(trans, HeldLock::write);
    HeldLock reader(path(), HeldLock::read);
    answer = [&](int n) {
      if (n == 1) writer.release();
      if (n == 2 && !give_up) reader.release();
      return n == 1 || !give_up;
    };
    {
      WriteBatch batch(f.engine);
      ASSERT_TRUE(batch.held());
      EXPECT_EQ(asked.size(), 1u);
      add_group(f, "Paint");
      f.t.NTRY = 1;
      f.trans.get(QVT::QVTRN);
      f.trans.erase();
      EXPECT_EQ(batch.commit(), !give_up);
    }
    EXPECT_EQ(asked, (std::vector<std::string>(2, "FILE IN USE BY ANOTHER PROGRAM (one of the data files)")));
    EXPECT_FALSE(f.engine.in_batch());
    reader.release();
    const std::vector<std::string> expected =
        give_up ? std::vector<std::string>{"Fuel", "Tools"} : std::vector<std::string>{"Fuel", "Paint", "Tools"};
    EXPECT_EQ(groups(f), expected);
    EXPECT_EQ(f.groups.records(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(f.trans.records(), give_up ? 1 : 0);
    EXPECT_EQ(entries(f, QVT::QVTRN), give_up ? std::vector<int>{1} : std::vector<int>{});
  }
  for (const char* name : {"QVGROUP.DAT", "QVTRANS.DAT"}) EXPECT_EQ(integrity(dir.file(name)), "ok") << name;
}

// A batch larger than the page cache, while another program reads the
// file: every spill of the cache needs the file's lock, as the commit does.
// The whole batch waits for the lock once, not once a spill, and then the
// handler is asked as for any batch; given up, nothing is written; tried
// again once the reader is done, the batch commits whole.
TEST_F(KeyedFileInUseTest, ABatchLargerThanTheCacheWaitsForAReaderOnceInAll) {
  f.engine.wait_for_locks(200);
  constexpr int kGroups = 40000;  // far more pages than the cache holds
  for (bool give_up : {true, false}) {
    SCOPED_TRACE(give_up ? "given up" : "tried again");
    asked.clear();
    HeldLock reader(path(), HeldLock::read);
    answer = [&](int) {
      if (!give_up) reader.release();
      return !give_up;
    };
    const auto started = std::chrono::steady_clock::now();
    {
      WriteBatch batch(f.engine);
      ASSERT_TRUE(batch.held());
      for (int i = 0; i < kGroups; ++i) add_group(f, "Group " + std::to_string(100000 + i) + std::string(30, 'x'));
      EXPECT_EQ(batch.commit(), !give_up);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // One wait of 0.2 s in all, where a wait at every spill took minutes.
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(asked.size(), 1u);
    reader.release();
    EXPECT_EQ(f.groups.records(), give_up ? 2 : 2 + kGroups);
    EXPECT_EQ(integrity(path()), "ok");
  }
}

TEST(KeyedFileInUse, AFileHeldAtOpenIsRefusedAsInUse) {
  TempDir dir;
  {
    Files f(dir.path());
    ASSERT_NO_FATAL_FAILURE(f.open_all());
  }
  HeldLock other(dir.file("QVGROUP.DAT"), HeldLock::exclusive);
  Files f(dir.path());
  f.engine.wait_for_locks(10);
  f.groups.open();
  EXPECT_EQ(f.groups.error_code(), file_error::in_use) << f.groups.error();
  other.release();
  f.groups.open();
  EXPECT_EQ(f.groups.error_code(), 0) << f.groups.error();
}

}  // namespace
