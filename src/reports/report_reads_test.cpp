// A report run reads its file in one read transaction, and lets go of it
// whenever it waits for a key or for the printer, or ends, however it ends.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "reports/report.h"
#include "reports/reports.h"
#include "base/program_end.h"
#include "support/lock_probe.h"
#include "support/test_context.h"

namespace {

// Enough groups for the listing to fill more than one printer block, so that
// the first block goes out (and fails) in the middle of the run.
void add_groups(TestContext& t, int n) {
  t.open_files();
  ASSERT_TRUE(t.engine.begin_batch());
  for (int i = 0; i < n; ++i) {
    t.ctx.QVGROUP.clear();
    t.ctx.QVG.DESC = "Group " + std::to_string(10000 + i);
    t.ctx.QVG.UNIT = "EA";
    t.ctx.QVGROUP.add();
    ASSERT_EQ(t.ctx.QVGROUP.error_code(), 0);
  }
  ASSERT_TRUE(t.engine.commit_batch());
}

constexpr int kGroups = 3000;

TEST(ReportReads, ThePrinterFaultPromptWaitsWithNoFileLocked) {
  TestContext clean;
  ASSERT_NO_FATAL_FAILURE(add_groups(clean, kGroups));
  GRPLIST(clean.ctx);

  TestContext t;
  ASSERT_NO_FATAL_FAILURE(add_groups(t, kGroups));
  const std::string path = t.dir.file("QVGROUP.DAT");
  t.printer.fail_writes = 1;
  int lock_at_prompt = -1;
  t.keys.add({[&] { lock_at_prompt = lock_exclusively(path); }, 'r'});
  t.run(GRPLIST);
  EXPECT_EQ(lock_at_prompt, SQLITE_OK);
  EXPECT_EQ(t.printer.out, clean.printer.out);  // the run went on from where it was
  EXPECT_FALSE(t.engine.in_read());
  EXPECT_EQ(lock_exclusively(path), SQLITE_OK);
}

// A printer that blocks (a slow device, a pipe nobody reads) keeps the
// program in its write: no file stays locked meanwhile, and the run reads on
// from where it was.
TEST(ReportReads, ABlockGoesToThePrinterWithNoFileLocked) {
  TestContext clean;
  ASSERT_NO_FATAL_FAILURE(add_groups(clean, kGroups));
  GRPLIST(clean.ctx);
  ASSERT_GT(clean.printer.writes, 1);

  TestContext t;
  ASSERT_NO_FATAL_FAILURE(add_groups(t, kGroups));
  const std::string path = t.dir.file("QVGROUP.DAT");
  int locked = 0;
  t.printer.while_writing = [&] { locked += lock_exclusively(path) != SQLITE_OK; };
  GRPLIST(t.ctx);
  EXPECT_EQ(t.printer.writes, clean.printer.writes);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(t.printer.out, clean.printer.out);
}

TEST(ReportReads, AnAbortAtThePromptEndsTheRunsReads) {
  TestContext t;
  ASSERT_NO_FATAL_FAILURE(add_groups(t, kGroups));
  t.printer.fail_writes = 1;
  t.keys.add({'a'});
  EXPECT_THROW(t.run(GRPLIST), ProgramEnd);
  EXPECT_FALSE(t.engine.in_read());
  EXPECT_EQ(lock_exclusively(t.dir.file("QVGROUP.DAT")), SQLITE_OK);
}

}  // namespace
