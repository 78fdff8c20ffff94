#include "data/keyed_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "support/keyed_file_fixture.h"
#include "support/failing_vfs.h"
#include "support/lock_probe.h"
#include "support/temp_dir.h"

namespace {

// ---------------------------------------------------------------------------
// Disk failures

struct Halted {};

// Posting-like: a group rewritten and a transaction deleted.
void rewrite_a_group_and_delete_an_entry(Files& f) {
  f.g.DESC = "Tools";
  f.groups.get(QVG::QVGRP);
  f.g.UNIT = "HR";
  f.groups.put();
  f.t.NTRY = 1;
  f.trans.get(QVT::QVTRN);
  f.trans.erase();
}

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
            ASSERT_TRUE(f.engine.begin_batch());
            rewrite_a_group_and_delete_an_entry(f);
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


// A batch like posting's, held by its guard, over two files.
void setup_for_batch(Files& f) {
  ASSERT_NO_FATAL_FAILURE(f.open_all());
  add_group(f, "Fuel");
  add_group(f, "Tools");
  add_trans(f, 1, "R1");
  add_trans(f, 2, "R2");
}

void batch_writes(Files& f) {
  rewrite_a_group_and_delete_an_entry(f);
  add_group(f, "Paint");
  f.trans.clear();
  f.t.NTRY = 3;
  f.trans.add();
}

// For every write the batch's operations make before its commit, in turn:
// make it fail. With the program's handler the halt's ProgramEnd unwinds
// through the guard; without one the batch's later writes are refused and
// its commit too. Either way a reopen finds the files whole and nothing of
// the batch in them, and once the guard is gone writes go on.
TEST(KeyedFileDiskFailure, AFailureInsideAWriteBatchRollsItAllBack) {
  FailingVfs::install();
  int writes = 0;
  {
    TempDir dir;
    Files f(dir.path(), FailingVfs::name);
    ASSERT_NO_FATAL_FAILURE(setup_for_batch(f));
    WriteBatch batch(f.engine);
    const int before = FailingVfs::writes();
    batch_writes(f);
    writes = FailingVfs::writes() - before;
  }
  ASSERT_GT(writes, 0);
  for (bool halts : {true, false}) {
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE(::testing::Message() << (halts ? "halting" : "no handler") << ", write " << n << " fails");
      TempDir dir;
      {
        Files f(dir.path(), FailingVfs::name);
        ASSERT_NO_FATAL_FAILURE(setup_for_batch(f));
        int code = 0;
        if (halts) {
          f.engine.on_disk_failure([&](int c, const std::string& text) {
            code = c;
            throw ProgramEnd{1, text};
          });
        }
        bool halted = false;
        FailingVfs::fail_write(n);
        try {
          WriteBatch batch(f.engine);
          ASSERT_TRUE(batch.held());
          batch_writes(f);
          EXPECT_EQ(f.trans.error_code(), file_error::disk_failure);  // refused, or the failure itself
          EXPECT_FALSE(batch.commit());
        } catch (const ProgramEnd&) {
          halted = true;
        }
        EXPECT_TRUE(FailingVfs::fired());
        FailingVfs::disarm();
        EXPECT_EQ(halted, halts);
        if (halts) {
          EXPECT_EQ(code, file_error::disk_failure);
        }
        EXPECT_FALSE(f.engine.in_batch());
        EXPECT_EQ(f.groups.records(), 2);
        EXPECT_EQ(f.trans.records(), 2);
        add_group(f, "Glue");
        EXPECT_EQ(f.groups.error_code(), 0) << f.groups.error();
      }
      Files f(dir.path());
      ASSERT_NO_FATAL_FAILURE(f.open_all());
      for (const char* name : {"QVGROUP.DAT", "QVTRANS.DAT"}) EXPECT_EQ(integrity(dir.file(name)), "ok") << name;
      EXPECT_EQ(groups(f), (std::vector<std::string>{"Fuel", "Glue", "Tools"}));
      EXPECT_EQ(entries(f, QVT::QVTRN), (std::vector<int>{1, 2}));
      f.g.DESC = "Tools";
      f.groups.get(QVG::QVGRP);
      EXPECT_EQ(f.g.UNIT, "EA");
    }
  }
}

}  // namespace

// A write refused by the limit on file sizes (`ulimit -f`) is said to be
// that, not a disk failure of no name. Run in a child process of its own, so
// that the limit is its alone.
TEST(KeyedFileDiskFailure, TheFileSizeLimitIsNamed) {
  TempDir dir;
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string said = "no failure";
    {
      Files f(dir.path());
      f.open_all();
      f.engine.on_disk_failure([&](int, const std::string& text) {
        said = text;
        throw Halted{};
      });
      try {
        for (int i = 0; i < 100000; ++i) add_group(f, "Group " + std::to_string(i) + std::string(40, 'x'));
      } catch (const Halted&) {
      }
    }
    const ssize_t n = write(result[1], said.data(), said.size());
    _exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  close(result[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(result[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  close(result[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(said.find("FILE SIZE LIMIT"), std::string::npos) << said;
}
