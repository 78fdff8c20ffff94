// Snapshots of the data files: what one holds and how it opens, the last ten
// kept and nothing else in their folder touched, and a snapshot that cannot
// be made (a folder that cannot be, a failing write or sync, a file another
// program holds) leaving nothing that looks like one.

#include "data/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/failing_vfs.h"
#include "support/keyed_file_fixture.h"
#include "support/lock_probe.h"
#include "support/snapshots.h"

namespace {

namespace fs = std::filesystem;

// Installs the failing VFS before a test opens its files and disarms it afterwards, so a fault set
// by one test can't fire in the next.
struct Snapshots : testing::Test {
  Snapshots() { FailingVfs::install(); }
  ~Snapshots() override { FailingVfs::disarm(); }

  // The contents that later checks compare with: two groups, one transaction numbered 7 and no
  // items. A test that changes this must change those expectations too.
  void fill(Files& f) {
    f.open_all();
    add_group(f, "Fuel", "L");
    add_group(f, "Paint");
    add_trans(f, 7, "INV-7");
  }
  // Nothing creates this folder beforehand; except where a test puts something there itself, the
  // snapshot's own mkdir has to make it.
  std::string folder() const { return dir.file("snapshots"); }

  TempDir dir;
};

// Checks the copies in two ways: through the marks in each file's header, and by opening the
// snapshot folder as a data directory.
TEST_F(Snapshots, ASnapshotHoldsEveryFileAsItStoodAndOpensAsOurs) {
  Files f(dir.path());
  fill(f);
  std::string error;
  ASSERT_EQ(f.engine.snapshot(folder(), &error), 0) << error;
  // Added after the snapshot, so neither this group nor entry 8 may show up in the copy.
  add_group(f, "Later");
  add_trans(f, 8);

  const std::vector<std::string> made = snapshots_in(folder());
  ASSERT_EQ(made.size(), 1u);
  const std::string kept = folder() + "/" + made[0];
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kept)) names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QVGROUP.DAT", "QVMASTER.DAT", "QVTRANS.DAT"}));
  for (const std::string& name : names) {
    EXPECT_EQ(sql_text(kept + "/" + name, "PRAGMA application_id"), "1364608561") << name;
    EXPECT_EQ(sql_text(kept + "/" + name, "PRAGMA user_version"), "1") << name;
  }
  Files copy(kept);
  copy.open_all();
  EXPECT_EQ(groups(copy), (std::vector<std::string>{"Fuel", "Paint"}));
  EXPECT_EQ(entries(copy, QVT::QVTRN), (std::vector<int>{7}));
  EXPECT_EQ(copy.items.records(), 0);
}

// Ten older names plus the new snapshot make eleven, one too many. The unsuffixed name counts as n
// = 1 and is the oldest, so it goes and "-2" becomes the first.
TEST_F(Snapshots, TheLastTenStayAndNothingElseInTheFolderIsTouched) {
  Files f(dir.path());
  fill(f);
  // Older ones, ten made in one second: "-10" is later than "-2".
  fs::create_directories(folder() + "/2000-01-01_000000");
  for (int n = 2; n <= 10; ++n) fs::create_directories(folder() + "/2000-01-01_000000-" + std::to_string(n));
  // Older than every other name here, but the character after the seconds is not "-", so
  // snapshot_order refuses it and prune leaves it alone.
  fs::create_directories(folder() + "/1999-12-31_235959.mine");
  std::ofstream(folder() + "/notes.txt") << "kept\n";
  // What a snapshot stopped by a crash leaves: it is no snapshot.
  fs::create_directories(folder() + "/.new-Ab12Cd");
  std::ofstream(folder() + "/.new-Ab12Cd/QVGROUP.DAT") << "half";

  std::string error;
  ASSERT_EQ(f.engine.snapshot(folder(), &error), 0) << error;
  std::vector<std::string> kept = snapshots_in(folder());
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), "2000-01-01_000000-2");
  EXPECT_EQ(kept[kept.size() - 2], "2000-01-01_000000-10");
  EXPECT_TRUE(fs::exists(folder() + "/1999-12-31_235959.mine"));
  EXPECT_TRUE(fs::exists(folder() + "/notes.txt"));
  EXPECT_FALSE(fs::exists(folder() + "/.new-Ab12Cd"));

  // Many in one second each get a name of their own.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(f.engine.snapshot(folder(), &error), 0) << error;
  // Thirteen snapshots have now been made by the engine, more than the ten that stay, so none of
  // the seeded names from 2000 may be left.
  kept = snapshots_in(folder());
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_FALSE(kept.front().starts_with("2000"));
}

// One fault to inject. `sync` chooses between failing a sync and a write; `crash` is passed on to
// the VFS and also picks a late call instead of the first.
struct Fault {
  const char* name;
  bool sync;
  int code;
  bool crash;
};

class SnapshotFaults : public Snapshots, public testing::WithParamInterface<Fault> {};

// Lets a failed test show the case's name instead of the raw bytes of the struct.
void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

const Fault kFaults[] = {
    {"the first write, disk full", false, SQLITE_FULL, false},
    {"the third write, a crash", false, SQLITE_IOERR_WRITE, true},
    {"the first sync", true, SQLITE_IOERR_FSYNC, false},
    {"the last sync, a crash", true, SQLITE_IOERR_FSYNC, true},
};

TEST_P(SnapshotFaults, AFailingWriteOrSyncLeavesNoSnapshot) {
  // The engine opens its copies through the same VFS as its data files, so the fault reaches the
  // files of the snapshot.
  Files f(dir.path(), FailingVfs::name);
  fill(f);
  int syncs = 0;
  {
    // A trial run without a fault, in a folder of its own, counts the syncs so that the last one
    // can be aimed at. This folder already exists, which snapshot accepts.
    TempDir counted;
    std::string error;
    const int before = FailingVfs::syncs();
    ASSERT_EQ(f.engine.snapshot(counted.path(), &error), 0) << error;
    syncs = FailingVfs::syncs() - before;
    ASSERT_EQ(syncs, 3);  // each file's copy synced as it is closed
  }
  const Fault& fault = GetParam();
  // With three syncs counted, a crash fails the third, when the other copies are already finished;
  // without a crash the first one fails.
  if (fault.sync)
    FailingVfs::fail_sync(fault.crash ? syncs : 1, fault.code, fault.crash);
  else
    FailingVfs::fail_write(fault.crash ? 3 : 1, fault.code, fault.crash);
  std::string error;
  EXPECT_EQ(f.engine.snapshot(folder(), &error), file_error::snapshot_failed);
  // Shows that the refusal came from the injected fault and that the chosen call was really
  // reached.
  EXPECT_TRUE(FailingVfs::fired());
  EXPECT_TRUE(error.starts_with("SNAPSHOT NOT MADE (")) << error;
  EXPECT_TRUE(snapshots_in(folder()).empty());
  FailingVfs::disarm();
  // After a crash a temporary folder may stay behind, so only the absence of a snapshot is
  // required; the next snapshot clears the folder.
  if (!fault.crash) {
    EXPECT_TRUE(fs::is_empty(folder())) << "the copy being built is removed";
  }
  // The next one is whole.
  ASSERT_EQ(f.engine.snapshot(folder(), &error), 0) << error;
  ASSERT_EQ(snapshots_in(folder()).size(), 1u);
  Files copy(folder() + "/" + snapshots_in(folder())[0]);
  copy.open_all();
  EXPECT_EQ(groups(copy), (std::vector<std::string>{"Fuel", "Paint"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, SnapshotFaults, testing::ValuesIn(kFaults), [](const auto& info) {
  std::string out;
  // Test names may hold only letters, digits and underscores: "the first sync" becomes
  // "the_first_sync".
  for (const char* p = info.param.name; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
});

TEST_F(Snapshots, AFolderThatCannotBeMadeIsNamedInTheReason) {
  Files f(dir.path());
  fill(f);
  // A plain file at the path makes mkdir fail with EEXIST, and because it is no directory the
  // snapshot is refused with that error's text.
  std::ofstream(folder()) << "a file in the way\n";
  std::string error;
  EXPECT_EQ(f.engine.snapshot(folder(), &error), file_error::snapshot_failed);
  EXPECT_EQ(error, "SNAPSHOT NOT MADE (" + folder() + ": File exists)");
}

TEST_F(Snapshots, AFileAnotherProgramHoldsIsAskedAboutAndGivenUpOrWaitedFor) {
  Files f(dir.path());
  fill(f);
  f.engine.wait_for_locks(20);
  // An exclusive lock keeps the backup from reading this file, while the other files can still be
  // copied.
  HeldLock lock(dir.file("QVTRANS.DAT"), HeldLock::exclusive);
  std::vector<std::string> asked;
  bool again = false;
  f.engine.on_file_in_use([&](const std::string& text) {
    asked.push_back(text);
    // The lock is let go inside the callback, before the engine tries again, so the second attempt
    // at the copy can succeed.
    if (again) lock.release();
    return again;
  });
  std::string error;
  EXPECT_EQ(f.engine.snapshot(folder(), &error), file_error::in_use);
  // The answer was no, so there is one question and no retry; copies already made go with the
  // temporary folder.
  EXPECT_EQ(asked, (std::vector<std::string>{"FILE IN USE BY ANOTHER PROGRAM (QVTRANS.DAT)"}));
  EXPECT_TRUE(snapshots_in(folder()).empty());
  EXPECT_TRUE(fs::is_empty(folder()));

  // The lock is still held when this snapshot starts, which brings one more question, two in all.
  // Before retrying, the engine unlinks the partial copy, since copy_file insists on creating its
  // file.
  again = true;
  EXPECT_EQ(f.engine.snapshot(folder(), &error), 0) << error;
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_EQ(snapshots_in(folder()).size(), 1u);
  Files copy(folder() + "/" + snapshots_in(folder())[0]);
  copy.open_all();
  EXPECT_EQ(entries(copy, QVT::QVTRN), (std::vector<int>{7}));
}

// The refused names cover each limit: "-1" is never written because the first snapshot has no
// suffix, and eleven digits exceed the nine allowed, which keeps the number from overflowing.
TEST(SnapshotNames, OnlyNamesOfSnapshotsAreOrdered) {
  struct Case {
    const char* name;
    bool snapshot;
    const char* second;
    long n;
  };
  const Case cases[] = {
      {"2026-12-20_101530", true, "2026-12-20_101530", 1},
      {"2026-12-20_101530-2", true, "2026-12-20_101530", 2},
      {"2026-12-20_101530-12", true, "2026-12-20_101530", 12},
      {"2026-12-20_101530-1", false, "", 0},
      {"2026-12-20_101530-", false, "", 0},
      {"2026-12-20_101530x", false, "", 0},
      {"2026-12-20_10153", false, "", 0},
      {"2026-12-2a_101530", false, "", 0},
      {".new-2026-12-20_101530", false, "", 0},
      {"2026-12-20_101530-99999999999", false, "", 0},
  };
  for (const Case& c : cases) {
    SnapshotOrder order;
    EXPECT_EQ(snapshot_order(c.name, &order), c.snapshot) << c.name;
    // A refused name may leave `order` partly filled, so its contents are checked only for
    // accepted names.
    if (!c.snapshot) continue;
    EXPECT_EQ(order.second, c.second) << c.name;
    EXPECT_EQ(order.n, c.n) << c.name;
  }
  // Both names come from the same second, so the order rests on n alone: 1 before 2.
  const std::time_t when = std::time(nullptr);
  SnapshotOrder first, second;
  ASSERT_TRUE(snapshot_order(snapshot_name(when, 1), &first));
  ASSERT_TRUE(snapshot_order(snapshot_name(when, 2), &second));
  EXPECT_TRUE(first < second);
}

}  // namespace
