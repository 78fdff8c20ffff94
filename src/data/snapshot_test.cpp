// Snapshots of the data files: what one holds and how it opens, the last ten
// of the program's own kept and nothing else in their folder touched (a
// folder under a snapshot's name that is not the program's, a name that is
// no date and time, a link), a `snapshots` that is not a folder of the
// program's own refused, a snapshot that cannot be made (a folder that
// cannot be, a failing write or sync, a file another program holds) leaving
// nothing that looks like one, an old one that cannot be deleted left while
// the others go, and a stop at any point of the pruning leaving no snapshot's
// name on a folder that is not whole.

#include "data/snapshot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/failing_vfs.h"
#include "support/keyed_file_fixture.h"
#include "support/lock_probe.h"
#include "support/snapshots.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

/// Everything under `path`, one line an entry in name order: its path below
/// `path`, and a file's bytes or a link's target (links below `path` are not
/// followed); a file's bytes when `path` is a file.
std::string tree(const std::string& path) {
  if (fs::is_regular_file(fs::symlink_status(path))) return slurp(path);
  std::map<std::string, std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    std::string& seen = found[fs::relative(p, path).string()];
    if (it->is_symlink())
      seen = " -> " + fs::read_symlink(p).string();
    else if (it->is_regular_file())
      seen = ": " + slurp(p.string());
  }
  std::string out;
  for (const auto& [name, seen] : found) out += name + seen + "\n";
  return out;
}

/// The names in a folder, in name order.
std::vector<std::string> listing(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// What a whole snapshot of the three files holds.
const std::vector<std::string> kWhole = {"QVGROUP.DAT", "QVMASTER.DAT", "QVSNAP.TXT", "QVTRANS.DAT"};

struct Snapshots : testing::Test {
  Snapshots() { FailingVfs::install(); }
  ~Snapshots() override { FailingVfs::disarm(); }

  void fill(Files& f) {
    f.open_all();
    add_group(f, "Fuel", "L");
    add_group(f, "Paint");
    add_trans(f, 7, "INV-7");
  }
  /// The data files filled, and closed.
  void filled() {
    Files f(dir.path());
    fill(f);
  }
  std::string folder() const { return dir.file("snapshots"); }
  /// A snapshot made over the files as they stand, in `into`; how many old
  /// ones it could not delete.
  int snapshot_made(const std::string& into) {
    Files f(dir.path());
    f.open_all();
    std::string error;
    int not_deleted = -1;
    EXPECT_EQ(f.engine.snapshot(into, &error, &not_deleted), 0) << error;
    return not_deleted;
  }

  /// The data directory and its files open to every user, for the part of a
  /// test that runs as one without privileges.
  void open_to_everyone() {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    for (const char* name : {"QVGROUP.DAT", "QVMASTER.DAT", "QVTRANS.DAT"}) {
      ASSERT_EQ(::chmod(dir.file(name).c_str(), 0666), 0);
    }
  }
  /// The files of `f` opened without the test framework, as a child process
  /// must.
  static void open_files(Files& f) {
    for (KeyedFile* file : {static_cast<KeyedFile*>(&f.items), static_cast<KeyedFile*>(&f.trans),
                            static_cast<KeyedFile*>(&f.groups)}) {
      file->open();
    }
  }

  /// Snapshots of the program's own under each of `names`, in `into`: one
  /// made, then copied; without its mark, as one made before the mark was
  /// written, when `marked` is false.
  void made_as(const std::vector<std::string>& names, const std::string& into, bool marked = true) {
    TempDir made;
    snapshot_made(made.path());
    const std::string one = made.file(snapshots_in(made.path()).at(0));
    if (!marked) fs::remove(one + "/" + kSnapshotMark);
    fs::create_directories(into);
    for (const std::string& name : names) fs::copy(one, into + "/" + name, fs::copy_options::recursive);
  }
  /// The snapshots "2000-01-01_0000NN" for NN from `first` to `last`.
  static std::vector<std::string> old_ones(int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
      names.push_back("2000-01-01_0000" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    }
    return names;
  }

  TempDir dir;
};

TEST_F(Snapshots, ASnapshotHoldsEveryFileAsItStoodAndOpensAsOurs) {
  Files f(dir.path());
  fill(f);
  std::string error;
  ASSERT_EQ(f.engine.snapshot(folder(), &error), 0) << error;
  add_group(f, "Later");
  add_trans(f, 8);

  const std::vector<std::string> made = snapshots_in(folder());
  ASSERT_EQ(made.size(), 1u);
  const std::string kept = folder() + "/" + made[0];
  EXPECT_EQ(listing(kept), kWhole);
  EXPECT_EQ(slurp(kept + "/" + kSnapshotMark), kSnapshotMarkText);
  for (const char* name : {"QVGROUP.DAT", "QVMASTER.DAT", "QVTRANS.DAT"}) {
    EXPECT_EQ(sql_text(kept + "/" + name, "PRAGMA application_id"), "1364608561") << name;
    EXPECT_EQ(sql_text(kept + "/" + name, "PRAGMA user_version"), "1") << name;
  }
  Files copy(kept);
  copy.open_all();
  EXPECT_EQ(groups(copy), (std::vector<std::string>{"Fuel", "Paint"}));
  EXPECT_EQ(entries(copy, QVT::QVTRN), (std::vector<int>{7}));
  EXPECT_EQ(copy.items.records(), 0);
}

TEST_F(Snapshots, TheLastTenOfOursStayAndNothingElseInTheFolderIsTouched) {
  filled();
  // Older ones, ten made in one second: "-10" is later than "-2". The
  // oldest was made before the mark was written.
  std::vector<std::string> ten = {"2000-01-01_000000"};
  for (int n = 2; n <= 10; ++n) ten.push_back("2000-01-01_000000-" + std::to_string(n));
  made_as(ten, folder());
  made_as({"1999-12-31_235959"}, folder(), false);
  // Named as snapshots are, and none of them is one of ours.
  const std::string user = dir.file("user");
  fs::create_directories(user);
  spit(user + "/notes.txt", "kept\n");
  made_as({"1990-01-01_000000", "1990-01-02_000000", "1990-01-03_000000", "1990-01-04_000000",
           "1990-01-05_000000", "1990-01-06_000000"},
          folder());
  spit(folder() + "/1990-01-01_000000/notes.txt", "a foreign file beside ours\n");
  fs::create_directories(folder() + "/1990-01-02_000000/more");
  spit(folder() + "/1990-01-03_000000/QVSNAP.TXT", "another program's mark\n");
  spit(folder() + "/1990-01-04_000000/QVSNAP.TXT", std::string(kSnapshotMarkText) + "and more\n");
  fs::remove(folder() + "/1990-01-05_000000/QVMASTER.DAT");
  fs::create_symlink(user + "/notes.txt", folder() + "/1990-01-05_000000/QVMASTER.DAT");
  fs::remove(folder() + "/1990-01-06_000000/QVSNAP.TXT");
  spit(folder() + "/1990-01-06_000000/QVTRANS.DAT", "no data file of ours\n");
  fs::create_directories(folder() + "/1990-01-07_000000");
  made_as({"1990-01-08_000000"}, user + "/theirs");
  fs::create_directory_symlink(user + "/theirs/1990-01-08_000000", folder() + "/1990-01-08_000000");
  // Ours, under names that are no date and time.
  made_as({"9999-99-99_999999", "2026-02-30_101530", "2026-12-20_241530"}, folder());
  fs::create_directories(folder() + "/1999-12-31_235959.mine");
  spit(folder() + "/notes.txt", "kept\n");
  // What snapshots stopped by a crash leave, made and being deleted: they
  // are no snapshots, and go; one that holds a foreign file stays.
  made_as({".new-Ab12Cd", ".old-1990-01-01_000000"}, folder());
  fs::resize_file(folder() + "/.new-Ab12Cd/QVGROUP.DAT", 100);
  fs::create_directories(folder() + "/.new-mine");
  spit(folder() + "/.new-mine/QVGROUP.DAT", "half");
  spit(folder() + "/.new-mine/list.txt", "mine");
  const std::vector<std::string> foreign = {
      "1990-01-01_000000", "1990-01-02_000000", "1990-01-03_000000", "1990-01-04_000000", "1990-01-05_000000",
      "1990-01-06_000000", "1990-01-07_000000", "1990-01-08_000000", "1999-12-31_235959.mine", "2026-02-30_101530",
      "2026-12-20_241530", "9999-99-99_999999", ".new-mine", "notes.txt"};
  std::map<std::string, std::string> before;
  for (const std::string& name : foreign) before[name] = tree(folder() + "/" + name);
  const std::string theirs = tree(user);

  EXPECT_EQ(snapshot_made(folder()), 0);
  std::vector<std::string> kept = snapshots_in(folder());
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), "2000-01-01_000000-2");
  EXPECT_EQ(kept[kept.size() - 2], "2000-01-01_000000-10");
  for (const std::string& name : foreign) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder() + "/" + name))) << name;
    EXPECT_EQ(tree(folder() + "/" + name), before[name]) << name;
  }
  EXPECT_EQ(tree(user), theirs);
  EXPECT_FALSE(fs::exists(folder() + "/.new-Ab12Cd"));
  EXPECT_FALSE(fs::exists(folder() + "/.old-1990-01-01_000000"));
  EXPECT_FALSE(fs::exists(folder() + "/1999-12-31_235959"));

  // Many in one second each get a name of their own.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(snapshot_made(folder()), 0);
  kept = snapshots_in(folder());
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_FALSE(kept.front().starts_with("2000"));
  for (const std::string& name : foreign) EXPECT_EQ(tree(folder() + "/" + name), before[name]) << name;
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

// A `snapshots` that is not a folder of the program's own: nothing is made,
// followed or deleted, and the reason names it.
TEST_F(Snapshots, ASnapshotsThatIsNoFolderOfOursIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    void (*make)(const std::string& folder, const std::string& user);
    const char* why;
  };
  const Case cases[] = {
      {"a file", [](const std::string& folder, const std::string&) { spit(folder, "a file in the way\n"); },
       "not a folder"},
      {"a link to a user's folder",
       [](const std::string& folder, const std::string& user) { fs::create_directory_symlink(user, folder); },
       "a symbolic link, not a folder"},
      {"a link to a file",
       [](const std::string& folder, const std::string& user) { fs::create_symlink(user + "/notes.txt", folder); },
       "a symbolic link, not a folder"},
      {"a link to nothing",
       [](const std::string& folder, const std::string& user) { fs::create_symlink(user + "/gone", folder); },
       "a symbolic link, not a folder"},
  };
  filled();
  // The user's folder holds folders named, and made, as ours are.
  const std::string user = dir.file("user");
  made_as(old_ones(1, 12), user);
  spit(user + "/notes.txt", "theirs\n");
  made_as({".new-Ab12Cd", ".old-2000-01-01_000013"}, user);
  const std::string theirs = tree(user);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder());
    c.make(folder(), user);
    Files f(dir.path());
    f.open_all();
    std::string error;
    EXPECT_EQ(f.engine.snapshot(folder(), &error), file_error::snapshot_failed);
    EXPECT_EQ(error, "SNAPSHOT NOT MADE (" + folder() + ": " + c.why + ")");
    EXPECT_EQ(tree(user), theirs);
  }
}

TEST_F(Snapshots, ASnapshotsFolderThatCannotBeWrittenIsRefusedWithItsReason) {
  filled();
  made_as(old_ones(1, 12), folder());
  const std::string before = tree(folder());
  open_to_everyone();
  ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
  const std::string answer = as_unprivileged([&] {
    Files f(dir.path());
    open_files(f);
    std::string error;
    f.engine.snapshot(folder(), &error);
    return error;
  });
  ::chmod(folder().c_str(), 0755);
  EXPECT_EQ(answer, "SNAPSHOT NOT MADE (" + folder() + ": cannot be written (Permission denied))");
  EXPECT_EQ(tree(folder()), before);
}

// One old snapshot whose folder cannot be written stays whole under its
// name; the others that are to go go, and the snapshot says how many stayed.
TEST_F(Snapshots, AnOldSnapshotThatCannotBeDeletedStaysAndTheOthersGo) {
  filled();
  made_as(old_ones(1, 12), folder());
  open_to_everyone();
  ::chmod(folder().c_str(), 0777);
  for (const std::string& name : old_ones(2, 12)) ::chmod((folder() + "/" + name).c_str(), 0777);
  ASSERT_EQ(::chmod((folder() + "/" + old_ones(1, 1)[0]).c_str(), 0555), 0);
  const std::string answer = as_unprivileged([&] {
    Files f(dir.path());
    open_files(f);
    std::string error;
    int not_deleted = -1;
    f.engine.snapshot(folder(), &error, &not_deleted);
    return error + "|" + std::to_string(not_deleted);
  });
  ::chmod((folder() + "/" + old_ones(1, 1)[0]).c_str(), 0755);
  EXPECT_EQ(answer, "|1");
  std::vector<std::string> kept = snapshots_in(folder());
  ASSERT_EQ(kept.size(), 11u);
  kept.pop_back();
  std::vector<std::string> expected = old_ones(1, 1);
  for (const std::string& name : old_ones(4, 12)) expected.push_back(name);
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(listing(folder() + "/" + old_ones(1, 1)[0]), kWhole);
  EXPECT_EQ(listing(folder()).size(), 11u) << "nothing else is left";
}

// A deletion that fails part-way (a file that cannot be deleted) leaves the
// folder out of its snapshot's name, and the others go all the same; the
// next snapshot deletes what is left of it.
TEST_F(Snapshots, ADeletionThatFailsPartWayLeavesNoSnapshotsNameOnWhatIsLeft) {
  filled();
  made_as(old_ones(1, 12), folder());
  Files f(dir.path());
  f.open_all();
  std::vector<std::string> changes;
  f.engine.on_snapshot_change([&](const std::string& change) {
    changes.push_back(change);
    return change != "unlink .old-2000-01-01_000002/QVMASTER.DAT";
  });
  std::string error;
  int not_deleted = -1;
  ASSERT_EQ(f.engine.snapshot(folder(), &error, &not_deleted), 0) << error;
  EXPECT_EQ(not_deleted, 1);
  for (const std::string& name : old_ones(1, 3)) EXPECT_FALSE(fs::exists(folder() + "/" + name)) << name;
  EXPECT_EQ(listing(folder() + "/.old-2000-01-01_000002"),
            (std::vector<std::string>{"QVMASTER.DAT", "QVSNAP.TXT", "QVTRANS.DAT"}));
  EXPECT_EQ(snapshots_in(folder()).size(), 10u);
  // Each taken out of its name before any of its files goes.
  ASSERT_GE(changes.size(), 4u);
  EXPECT_TRUE(changes[0].starts_with("rename .new-")) << changes[0];
  EXPECT_EQ(changes[1], "rename 2000-01-01_000001 .old-2000-01-01_000001");
  EXPECT_EQ(changes[2], "rename 2000-01-01_000002 .old-2000-01-01_000002");
  EXPECT_EQ(changes[3], "rename 2000-01-01_000003 .old-2000-01-01_000003");

  f.engine.on_snapshot_change(nullptr);
  ASSERT_EQ(f.engine.snapshot(folder(), &error, &not_deleted), 0) << error;
  EXPECT_EQ(not_deleted, 0);
  EXPECT_FALSE(fs::exists(folder() + "/.old-2000-01-01_000002"));
  EXPECT_EQ(listing(folder()).size(), 10u);
}

// The process killed before each change the snapshot makes to its folder,
// in turn, until one goes through: every folder under a snapshot's name is
// then whole, and the next snapshot leaves the last ten and nothing else.
TEST_F(Snapshots, AKillAtAnyPointLeavesNoSnapshotsNameOnAFolderThatIsNotWhole) {
  bool finished = false;
  for (int kill_at = 1; !finished && kill_at < 100; ++kill_at) {
    SCOPED_TRACE(testing::Message() << "killed before change " << kill_at);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    filled();
    made_as(old_ones(1, 12), folder());
    made_as({".new-Ab12Cd"}, folder());
    fs::remove(folder() + "/.new-Ab12Cd/QVTRANS.DAT");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Files f(dir.path());
      open_files(f);
      int seen = 0;
      f.engine.on_snapshot_change([&](const std::string&) {
        if (++seen == kill_at) ::raise(SIGKILL);
        return true;
      });
      std::string error;
      ::_exit(f.engine.snapshot(folder(), &error) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      finished = true;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    for (const auto& [name, held] : named_as_snapshots(folder())) {
      EXPECT_EQ(held, SnapshotContents::marked) << name;
      EXPECT_EQ(listing(folder() + "/" + name), kWhole) << name;
    }
    EXPECT_EQ(snapshot_made(folder()), 0);
    EXPECT_EQ(snapshots_in(folder()).size(), 10u);
    EXPECT_EQ(listing(folder()).size(), 10u) << "nothing else is left";
  }
  EXPECT_TRUE(finished);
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
      {"2024-02-29_235960", true, "2024-02-29_235960", 1},
      {"9999-99-99_999999", false, "", 0},
      {"2026-00-20_101530", false, "", 0},
      {"2026-13-20_101530", false, "", 0},
      {"2026-12-00_101530", false, "", 0},
      {"2026-12-32_101530", false, "", 0},
      {"2026-04-31_101530", false, "", 0},
      {"2026-02-29_101530", false, "", 0},
      {"2100-02-29_101530", false, "", 0},
      {"2000-02-29_101530-2", true, "2000-02-29_101530", 2},
      {"2026-12-20_241530", false, "", 0},
      {"2026-12-20_106030", false, "", 0},
      {"2026-12-20_101561", false, "", 0},
      {"0000-01-01_000000", false, "", 0},
  };
  for (const Case& c : cases) {
    SnapshotOrder order;
    EXPECT_EQ(snapshot_order(c.name, &order), c.snapshot) << c.name;
    if (!c.snapshot) continue;
    EXPECT_EQ(order.second, c.second) << c.name;
    EXPECT_EQ(order.n, c.n) << c.name;
  }
  const std::time_t when = std::time(nullptr);
  SnapshotOrder first, second;
  ASSERT_TRUE(snapshot_order(snapshot_name(when, 1), &first));
  ASSERT_TRUE(snapshot_order(snapshot_name(when, 2), &second));
  EXPECT_TRUE(first < second);
}

}  // namespace
