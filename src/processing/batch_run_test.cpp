// The snapshot that posting and the period reset keep before they change
// the files: made before each run (not when the reset is cancelled), holding
// the files as they were, the last ten kept over eleven runs, a run whose
// snapshot cannot be made (a `snapshots` that is a file, or a link to a
// user's folder) stopped before it changes anything, and an old snapshot
// that cannot be deleted said on the status line after what the run did.

#include "processing/batch_run.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/keys.h"
#include "processing/pdreset.h"
#include "processing/postrns.h"
#include "processing/resetpd.h"
#include "support/keyed_file_fixture.h"
#include "support/processing_fixture.h"
#include "support/snapshots.h"

namespace {

struct RunSnapshots : ProcessingTest, testing::WithParamInterface<RunCase> {
  RunSnapshots() {
    item("A1", "Diesel", 82000, 5, 50, 9, 90);
    item("B2", "Paint", 82100, 1, 10, 2, 20);
    transaction(1, 82500, "A1", "Diesel", 2, 20);
    transaction(2, 82501, "X9", "Gone", 1, 1);
  }
  std::string folder() const { return t.dir.file("snapshots"); }

  /// The items and the journal of a snapshot, as the program opens them.
  std::pair<std::vector<std::string>, std::vector<std::string>> held_in(const std::string& name) {
    Files kept(folder() + "/" + name);
    kept.open_all();
    return {lines_of(kept.items, kept.m, item_line), lines_of(kept.trans, kept.t, entry_line)};
  }
  /// The history files of a snapshot.
  std::pair<std::vector<std::string>, std::vector<std::string>> history_in(const std::string& name) {
    Files kept(folder() + "/" + name);
    kept.open_history();
    return {lines_of(kept.history, kept.h, kept_line), lines_of(kept.closed, kept.c, closing_line)};
  }
};

TEST_P(RunSnapshots, ARunKeepsTheFilesAsTheyWereBeforeIt) {
  const auto before = std::make_pair(items(), journal());
  t.run(GetParam().run);
  ASSERT_NE(std::make_pair(items(), journal()), before);
  const std::vector<std::string> made = snapshots_in(folder());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(held_in(made[0]), before);
}

TEST_P(RunSnapshots, ARunKeepsTheHistoryAsItWasBeforeIt) {
  // Both runs once, so that there is a history; then the run again.
  t.run(POSTRNS);
  t.run(RESETPD);
  item("C3", "Nails", 82000, 1, 1, 1, 1);
  transaction(3, 82502, "A1", "Diesel", 1, 1);
  const auto before = std::make_pair(history(), closings());
  ASSERT_FALSE(before.first.empty());
  ASSERT_FALSE(before.second.empty());
  t.run(GetParam().run);
  ASSERT_NE(std::make_pair(history(), closings()), before);
  const std::vector<std::string> made = snapshots_in(folder());
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(history_in(made.back()), before);
}

TEST_P(RunSnapshots, ElevenRunsLeaveTheLastTen) {
  std::vector<std::string> seen;
  for (int run = 1; run <= 11; ++run) {
    transaction(10 + run, 82510, "A1", "Diesel", 1, 1);
    const auto before = std::make_pair(items(), journal());
    t.run(GetParam().run);
    const std::vector<std::string> made = snapshots_in(folder());
    ASSERT_EQ(made.size(), static_cast<std::size_t>(std::min(run, 10)));
    EXPECT_EQ(held_in(made.back()), before) << "run " << run;
    seen.push_back(made.back());
  }
  const std::vector<std::string> last_ten(seen.begin() + 1, seen.end());
  EXPECT_EQ(snapshots_in(folder()), last_ten);
}

TEST_P(RunSnapshots, ARunWhoseSnapshotCannotBeMadeDoesNotStart) {
  struct Case {
    const char* name;
    void (*make)(const std::string& folder, const std::string& user);
    const char* why;
  };
  const Case cases[] = {
      {"a file where the folder goes",
       [](const std::string& folder, const std::string&) { std::ofstream(folder) << "a file in the way\n"; },
       "not a folder"},
      {"a link to a user's folder",
       [](const std::string& folder, const std::string& user) {
         std::filesystem::create_directory_symlink(user, folder);
       },
       "a symbolic link, not a folder"},
  };
  // The user's folders are named as snapshots are.
  const std::string user = t.dir.file("user");
  for (int n = 10; n <= 21; ++n) {
    std::filesystem::create_directories(user + "/2000-01-01_0000" + std::to_string(n));
    std::ofstream(user + "/2000-01-01_0000" + std::to_string(n) + "/photo.jpg") << "theirs\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder());
    c.make(folder(), user);
    const auto before = std::make_pair(items(), journal());
    t.keys.add({[&] {
                  EXPECT_TRUE(screen_shows(ctx.screen, "Program Stop"));
                  EXPECT_TRUE(screen_shows(ctx.screen, "SNAPSHOT NOT MADE"));
                  // The whole reason, as far as the status line goes.
                  const std::string why = "SNAPSHOT NOT MADE (" + folder() + ": " + c.why + ")";
                  EXPECT_EQ(ctx.screen.status(), why.substr(0, Screen::kStatusWidth));
                },
                key::Enter});
    t.run(GetParam().run);
    EXPECT_EQ(std::make_pair(items(), journal()), before);
    for (int n = 10; n <= 21; ++n) {
      EXPECT_TRUE(std::filesystem::exists(user + "/2000-01-01_0000" + std::to_string(n) + "/photo.jpg")) << n;
    }
  }
}

TEST_P(RunSnapshots, AnOldSnapshotThatCannotBeDeletedIsSaidAfterWhatTheRunDid) {
  std::string error;
  for (int n = 0; n < 10; ++n) ASSERT_EQ(ctx.engine.snapshot(folder(), &error), 0) << error;
  const std::string oldest = snapshots_in(folder()).front();
  ctx.engine.on_snapshot_change([&](const std::string& change) {
    return !change.starts_with("unlink .old-" + oldest + "/");
  });
  const bool posting = GetParam().run == POSTRNS;
  const std::string done = posting ? "1 transaction posted, 1 left in the journal" : "Period reset: 2 items";
  t.run(GetParam().run);
  EXPECT_EQ(ctx.screen.status(), done + "; 1 snapshot not deleted");
  EXPECT_EQ(snapshots_in(folder()).size(), 10u);
  EXPECT_TRUE(std::filesystem::exists(folder() + "/.old-" + oldest));

  // Once it can be, it goes.
  ctx.engine.on_snapshot_change(nullptr);
  t.run(GetParam().run);
  EXPECT_EQ(ctx.screen.status(), posting ? "0 transactions posted, 1 left in the journal" : done);
  EXPECT_FALSE(std::filesystem::exists(folder() + "/.old-" + oldest));
  EXPECT_EQ(snapshots_in(folder()).size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunSnapshots, testing::ValuesIn(kRuns), case_name<RunCase>);

TEST_F(ProcessingTest, TheResetKeepsASnapshotOnlyWhenItIsConfirmed) {
  item("A1", "Diesel", 82000, 5, 50, 9, 90);
  t.keys.add(key::Esc);
  t.run(PDRESET);
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("snapshots")));
  t.keys.add(key::Enter);
  t.run(PDRESET);
  EXPECT_EQ(snapshots_in(t.dir.file("snapshots")).size(), 1u);
}

}  // namespace
