// Disk failures inside posting and the period reset: for every write and
// every sync a run makes, in turn, that call fails (as an error, a full disk,
// or a crash after which nothing more reaches the disk). Each time the
// "Program Halt" box must show and end the program, and the next start must
// find the files whole and either wholly as they were before the run or
// wholly as the run leaves them: every transaction counted exactly once,
// in the journal or in the history, and every period closed with its reset.
// The run's first writes and syncs are those of its snapshot: a failure
// there stops the run before it starts, with the stop box, and leaves no
// snapshot that looks whole.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "processing/postrns.h"
#include "processing/resetpd.h"
#include "support/failing_vfs.h"
#include "support/keyed_file_fixture.h"
#include "support/processing_fixture.h"
#include "support/snapshots.h"

namespace {

constexpr const char* kFiles[] = {"QVMASTER.DAT", "QVTRANS.DAT", "QVGROUP.DAT", "QVHIST.DAT", "QVCLOSE.DAT"};

/// What the five files hold, as the next start of the program finds them.
struct Contents {
  std::vector<std::string> items, journal, groups, history, closings;
  bool operator==(const Contents&) const = default;
};

Contents contents_of(const std::string& dir) {
  Files f(dir);
  f.open_all();
  f.open_history();
  return {lines_of(f.items, f.m, item_line), lines_of(f.trans, f.t, entry_line),
          lines_of(
              f.groups, f.g, +[](const QVG& g) { return std::string(g.DESC.trimmed()); }),
          lines_of(f.history, f.h, kept_line), lines_of(f.closed, f.c, closing_line)};
}

/// The entry numbers of the fixture's transactions that a line of the
/// journal or of the history holds ("NTRY|..." after the run's fields).
std::vector<int> entries_in(const Contents& c) {
  std::vector<int> out;
  for (const std::string& line : c.journal) out.push_back(std::stoi(line));
  for (const std::string& line : c.history) {
    std::size_t at = 0;
    for (int bar = 0; bar < 3; ++bar) at = line.find('|', at) + 1;
    out.push_back(std::stoi(line.substr(at)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Failure {
  const char* what;
  bool sync;
  int code;
  bool crash;
};

constexpr Failure kFailures[] = {
    {"write error", false, SQLITE_IOERR_WRITE, false},
    {"disk full", false, SQLITE_FULL, false},
    {"sync error", true, SQLITE_IOERR_FSYNC, false},
    {"crash at a write", false, SQLITE_IOERR_WRITE, true},
    {"crash at a sync", true, SQLITE_IOERR_FSYNC, true},
};

struct RunFailures : ProcessingTest, testing::WithParamInterface<RunCase> {
  RunFailures() {
    FailingVfs::install();
    group("Fuel", "L");
    // A history already there: a posting and a reset before, so that the
    // run goes on from their numbers.
    item("C3", "Nails", 82200, 0, 0, 0, 0);
    transaction(9, 82400, "C3", "Nails", 4, 40);
    t.run(POSTRNS);
    t.run(RESETPD);
    std::filesystem::remove_all(t.dir.file("snapshots"));
    item("A1", "Diesel", 82000, 5, 50, 9, 90);
    item("B2", "Paint", 82100, 1, 10, 2, 20);
    transaction(1, 82500, "A1", "Diesel", 2, 20);
    transaction(2, 82501, "X9", "Gone", 1, 1);
    transaction(3, 82502, "B2", "Paint", -1, -10);
    transaction(4, 82503, "A1", "Diesel", 3, 30);
  }

  /// A fresh directory holding a copy of the fixture's files.
  std::unique_ptr<TempDir> copy() const {
    auto dir = std::make_unique<TempDir>();
    for (const char* name : kFiles) std::filesystem::copy_file(t.dir.file(name), dir->file(name));
    return dir;
  }
};

TEST_P(RunFailures, EveryFailingWriteOrSyncHaltsAndLeavesTheFilesBeforeOrAfter) {
  void (*run)(Context&) = GetParam().run;
  const Contents before = contents_of(t.dir.path());

  // A run that nothing stops: what "after" is, and how many writes and syncs
  // the run makes, its snapshot's first.
  Contents after;
  int writes = 0, syncs = 0, snapshot_writes = 0, snapshot_syncs = 0;
  {
    auto dir = copy();
    {
      TestContext program(FailingVfs::name, dir->path());
      program.open_files();
      int w = FailingVfs::writes(), s = FailingVfs::syncs();
      std::string error;
      ASSERT_EQ(program.engine.snapshot(dir->file("counted"), &error), 0) << error;
      snapshot_writes = FailingVfs::writes() - w;
      snapshot_syncs = FailingVfs::syncs() - s;
      w = FailingVfs::writes();
      s = FailingVfs::syncs();
      program.run(run);
      writes = FailingVfs::writes() - w;
      syncs = FailingVfs::syncs() - s;
    }
    after = contents_of(dir->path());
  }
  ASSERT_NE(after, before);
  ASSERT_FALSE(before.history.empty());
  ASSERT_FALSE(before.closings.empty());
  ASSERT_NE(after.history == before.history, after.closings == before.closings);
  const std::vector<int> every_entry = {1, 2, 3, 4, 9};
  ASSERT_EQ(entries_in(before), every_entry);
  ASSERT_EQ(entries_in(after), every_entry);
  ASSERT_GT(snapshot_writes, 0);
  ASSERT_GT(snapshot_syncs, 0);
  ASSERT_GT(writes, snapshot_writes);
  ASSERT_GT(syncs, snapshot_syncs);

  for (const Failure& failure : kFailures) {
    const int calls = failure.sync ? syncs : writes;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << failure.what << " at call " << n << " of " << calls);
      auto dir = copy();
      const bool in_snapshot = n <= (failure.sync ? snapshot_syncs : snapshot_writes);
      {
        TestContext program(FailingVfs::name, dir->path());
        program.open_files();
        // As the program's start-up installs it.
        Screen& screen = program.ctx.screen;
        program.engine.on_disk_failure(
            [&screen](int code, const std::string& text) { screen.halt(code, text); });
        if (failure.sync)
          FailingVfs::fail_sync(n, failure.code, failure.crash);
        else
          FailingVfs::fail_write(n, failure.code, failure.crash);
        if (in_snapshot) {
          // The run does not start: the stop box, and back to the menu.
          program.keys.add({[&] {
                              EXPECT_TRUE(screen_shows(screen, "Program Stop"));
                              EXPECT_TRUE(screen_shows(screen, "SNAPSHOT NOT MADE"));
                            },
                            key::Enter});
          program.run(run);
        } else {
          program.keys.add({[&] {
                              EXPECT_TRUE(screen_shows(screen, "Program Halt"));
                              EXPECT_TRUE(screen_shows(screen, failure.code == SQLITE_FULL
                                                                   ? "DISK FULL"
                                                                   : "DISK READ OR WRITE FAILED"));
                            },
                            key::Enter});
          try {
            program.run(run);
            ADD_FAILURE() << "the run went on after the disk failed";
          } catch (const ProgramEnd& end) {
            EXPECT_NE(end.status, 0);
          }
        }
        EXPECT_TRUE(FailingVfs::fired());
        // The program ends here; after a crash, nothing of its ending
        // reaches the disk either.
      }
      FailingVfs::disarm();
      // A snapshot that failed left nothing under a snapshot's name; one
      // that went through is whole.
      const std::vector<std::string> snapshots = snapshots_in(dir->file("snapshots"));
      if (in_snapshot) {
        EXPECT_TRUE(snapshots.empty()) << testing::PrintToString(snapshots);
      } else {
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(contents_of(dir->file("snapshots/" + snapshots[0])), before);
      }
      // The program's next start opens the files first: a journal left by
      // the failure is played back then.
      const Contents found = contents_of(dir->path());
      for (const char* name : kFiles) EXPECT_EQ(integrity(dir->file(name)), "ok") << name;
      if (in_snapshot) {
        EXPECT_EQ(found, before);
      }
      EXPECT_TRUE(found == before || found == after) << "items:\n"
                                                     << testing::PrintToString(found.items) << "\njournal:\n"
                                                     << testing::PrintToString(found.journal) << "\nhistory:\n"
                                                     << testing::PrintToString(found.history);
      EXPECT_EQ(entries_in(found), every_entry) << "each transaction once, in the journal or the history";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunFailures, testing::ValuesIn(kRuns), case_name<RunCase>);

}  // namespace
