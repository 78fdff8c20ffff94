// The group form's own values: its window, and what it leaves alone.

#include "tables_and_forms/updgrps.h"

#include <gtest/gtest.h>

#include <string>

#include "context/context.h"
#include "base/keys.h"
#include "support/test_context.h"

namespace {

// Drives the group form from start to end with scripted keys and checks the screen, ACTION and the
// files. Each test prepares the record buffers, queues its keys and only then calls run(), which
// sets the request and lets the form consume them. A lambda among the keys is a check made while
// the window is still open; the other checks follow once the form has closed.
class UpdgrpsTest : public ::testing::Test {
 protected:
  void SetUp() override { t.open_files(); }

  /// The window opens at row 6, column 37 below this area.
  void run(std::int16_t request) {
    ctx.ACTION = request;
    ctx.screen.set_current_area({5, 10, 1, 27});
    t.run(UPDGRPS);
  }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(UpdgrpsTest, WindowLooksAsDrawn) {
  // An add starts from whatever the buffer holds, so the blank fields expected below need it
  // empty.
  ctx.QVGROUP.clear();
  t.keys.add({[this] {
                const Screen& s = ctx.screen;
                struct Cell {
                  int row, col;
                  std::uint8_t ch;
                  Attr attr;
                };
                // Attribute 0x70 marks the field being edited, here the description. The unit
                // covers columns 50 to 53, so column 54 is back in the window's colour.
                const Cell cells[] = {
                    {6, 37, 201, 0x20}, {6, 72, 187, 0x20},   // top border
                    {7, 37, 186, 0x20}, {7, 38, ' ', 0x2e},  // inside, yellow on green
                    {9, 37, 204, 0x20}, {9, 50, 205, 0x20}, {9, 72, 185, 0x20},  // joining line
                    {12, 37, 200, 0x20}, {12, 72, 188, 0x20},                    // bottom border
                    {10, 40, 'D', 0x2e}, {11, 40, 'U', 0x2e},                    // labels
                    {10, 50, ' ', 0x70}, {10, 69, ' ', 0x70},  // description, being edited
                    {11, 50, ' ', 0x2c}, {11, 53, ' ', 0x2c},  // unit
                    {11, 54, ' ', 0x2e},
                };
                for (const Cell& c : cells) {
                  EXPECT_EQ(s.at(c.row, c.col).ch, c.ch) << c.row << "," << c.col;
                  EXPECT_EQ(s.at(c.row, c.col).attr, c.attr) << c.row << "," << c.col;
                }
                EXPECT_EQ(s.text(7, 49, 13), "*** GROUP ***");
                EXPECT_EQ(s.text(10, 40, 5), "Desc.");
                EXPECT_EQ(s.text(11, 40, 4), "Unit");
                EXPECT_TRUE(s.cursor().visible);
                EXPECT_EQ(s.cursor().row, 10);
                EXPECT_EQ(s.cursor().col, 50);
              },
              key::Esc});
  run(action::add);
  // Esc in the first field leaves ACTION as requested, which tells the caller that nothing was
  // written.
  EXPECT_EQ(ctx.ACTION, action::add);
}

TEST_F(UpdgrpsTest, NeitherFieldIsTurnedIntoCapitals) {
  ctx.QVGROUP.clear();
  for (char c : std::string("  Steel rod")) t.keys.add(c);
  t.keys.add(key::Enter);
  for (char c : std::string(" kg")) t.keys.add(c);
  t.keys.add(key::Enter);
  run(action::add);
  EXPECT_EQ(ctx.ACTION, action::none);
  // The key ignores case, so capitals find the record; get then fills the buffer with the stored
  // spelling, which the checks compare.
  ctx.QVG.DESC = "STEEL ROD";
  ctx.QVGROUP.get(QVG::QVGRP);
  ASSERT_EQ(ctx.QVGROUP.error_code(), 0);
  EXPECT_EQ(ctx.QVG.DESC, "Steel rod");
  EXPECT_EQ(ctx.QVG.UNIT, "kg");
}

TEST_F(UpdgrpsTest, RenamingAGroupLeavesItsCostItemsAlone) {
  ctx.QVG.DESC = "STEEL";
  ctx.QVG.UNIT = "KG";
  ctx.QVGROUP.add();
  ctx.QVMASTER.clear();
  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "ROD";
  ctx.QVM.GRP = "STEEL";
  ctx.QVM.UNIT = "KG";
  ctx.QVMASTER.add();

  // A change is written over the file's current record, so the group is read first.
  ctx.QVG.DESC = "STEEL";
  ctx.QVGROUP.get(QVG::QVGRP);
  t.keys.add(key::CtrlHome);
  for (char c : std::string("IRON")) t.keys.add(c);
  t.keys.add({key::Enter, key::CtrlHome, 'T', key::Enter});
  run(action::change);
  EXPECT_EQ(ctx.ACTION, action::none);
  // Still one record: the rename replaced the group and did not add a second.
  EXPECT_EQ(ctx.QVGROUP.records(), 1);

  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "ROD";
  ctx.QVMASTER.get(QVM::QVMAST);
  EXPECT_EQ(ctx.QVM.GRP, "STEEL");
  EXPECT_EQ(ctx.QVM.UNIT, "KG");
}

}  // namespace
