// A disk that fails under the program: the "Program Halt" box, the end of
// the program, and nothing lost that was written before.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "frame/procedures.h"
#include "base/keys.h"
#include "base/program_end.h"
#include "support/failing_vfs.h"
#include "support/test_context.h"

namespace {

// The screen row that holds `text`, or 0.
int row_with(const Screen& screen, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row)
    if (screen.text(row, 1, kScreenCols).find(text) != std::string::npos) return row;
  return 0;
}

TEST(DiskFailure, AFullDiskWhileAddingAGroupHaltsAndKeepsWhatWasWritten) {
  FailingVfs::install();
  TestContext t(FailingVfs::name);
  {
    Screen& screen = t.ctx.screen;
    auto check = [](std::function<void()> f) { return ScriptStep(std::move(f)); };
    // Title, "Group Items": the empty file opens the add form at once.
    t.keys.add({key::Enter, 'g', key::Enter});
    t.keys.type("Coal");
    t.keys.add(key::Enter);
    t.keys.type("T");
    t.keys.add({key::Enter, key::Ins});
    t.keys.type("Fuel");
    t.keys.add(key::Enter);
    t.keys.type("L");
    t.keys.add({check([] { FailingVfs::fail_write(1, SQLITE_FULL); }), key::Enter,
                check([&] {
                  EXPECT_NE(row_with(screen, "Program Halt"), 0);
                  EXPECT_NE(row_with(screen, "DISK FULL"), 0);
                }),
                key::Enter});
    try {
      t.run(QUORVS);
      ADD_FAILURE() << "the program went on after the disk failed";
    } catch (const ProgramEnd& end) {
      EXPECT_NE(end.status, 0);
      EXPECT_NE(end.message.find("DISK FULL"), std::string::npos) << end.message;
    }
    EXPECT_TRUE(FailingVfs::fired());
    FailingVfs::disarm();
  }
  // A fresh look at the files, as the next run of the program would have.
  {
    Engine engine(t.dir.path());
    QVG group;
    DataFile<QVG> file(engine, group);
    file.open();
    ASSERT_EQ(file.error_code(), 0) << file.error();
    EXPECT_EQ(file.records(), 1);
    file.set(QVG::QVGRP);
    file.next();
    EXPECT_EQ(group.DESC, "Coal");
  }
}

}  // namespace
