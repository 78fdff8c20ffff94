// A report run reads its file in one read transaction, and lets go of it
// whenever it waits for a key or for the printer, or ends, however it ends.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "report_run/report.h"
#include "reports/reports.h"
#include "base/program_end.h"
#include "support/golden.h"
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
// program waiting for its write: no file stays locked meanwhile, and the run
// reads on from where it was. This printer takes each block only once the
// file can be locked by another connection, and gives up after 10 seconds.
TEST(ReportReads, APrinterThatBlocksIsWaitedForWithNoFileLocked) {
  TestContext clean;
  ASSERT_NO_FATAL_FAILURE(add_groups(clean, kGroups));
  GRPLIST(clean.ctx);
  ASSERT_GT(clean.printer.writes, 2);

  TestContext t;
  ASSERT_NO_FATAL_FAILURE(add_groups(t, kGroups));
  const std::string path = t.dir.file("QVGROUP.DAT");
  int never_unlocked = 0;
  t.printer.while_writing = [&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lock_exclusively(path) != SQLITE_OK) {
      if (std::chrono::steady_clock::now() > give_up) {
        ++never_unlocked;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  GRPLIST(t.ctx);
  EXPECT_EQ(t.printer.writes, clean.printer.writes);
  EXPECT_EQ(never_unlocked, 0);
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

// A report reads only the fields it uses; when it ends, its file's buffer
// holds the last record it read whole, the fields it left alone included.
TEST_F(ReportsTest, AfterARunTheBufferHoldsTheLastRecordReadWhole) {
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = "N" + n;
    ctx.QVM.GRP = "G";
    ctx.QVM.FUTRL = i * 10.5;
    ctx.QVM.FUT = n;
    ctx.QVMASTER.add();
    ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = static_cast<std::int16_t>(i);
    ctx.QVT.REF = "R";
    ctx.QVT.GPNO = "Group " + n;
    ctx.QVT.FUTRL = i * 10.5;
    ctx.QVTRANS.add();
    ASSERT_EQ(ctx.QVTRANS.error_code(), 0);
  }
  ctx.REPORT_GROUP = "G";
  struct Case {
    const char* name;
    void (*run)(Context&);
    bool items;
  };
  const Case cases[] = {{"FLITMCOSRPT", FLITMCOSRPT, true}, {"FLGRPRPT", FLGRPRPT, true}, {"SGRPRPT", SGRPRPT, true},
                        {"MASTLIST", MASTLIST, true},       {"ENTRYRPT", ENTRYRPT, false}, {"TRNREFRPT", TRNREFRPT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.QVMASTER.clear();
    ctx.QVTRANS.clear();
    c.run(ctx);
    if (c.items) {
      EXPECT_EQ(ctx.QVM.NUM.trimmed(), "N3");
      EXPECT_EQ(ctx.QVM.FUTRL, 31.5);
      EXPECT_EQ(ctx.QVM.FUT.str(), "3");
      ctx.QVMASTER.put();  // a whole record, so it may be rewritten
      EXPECT_EQ(ctx.QVMASTER.error_code(), 0);
    } else {
      EXPECT_EQ(ctx.QVT.NTRY, 3);
      EXPECT_EQ(ctx.QVT.GPNO.trimmed(), "Group 3");
      EXPECT_EQ(ctx.QVT.FUTRL, 31.5);
      ctx.QVTRANS.put();
      EXPECT_EQ(ctx.QVTRANS.error_code(), 0);
    }
  }
}

}  // namespace
