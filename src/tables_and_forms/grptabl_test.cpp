// The group table as the main menu opens it, with the group form behind it.

#include "tables_and_forms/grptabl.h"

#include <gtest/gtest.h>

#include <string>

#include "context/context.h"
#include "base/keys.h"
#include "support/group_table_fixture.h"
#include "support/test_context.h"

namespace {

/// A list row as shown: the group in 20 positions, a blank, the unit.
std::string line(const std::string& desc, const std::string& unit) {
  return desc + std::string(21 - desc.size(), ' ') + unit;
}

class GrptablTest : public GroupWindowTest {
 protected:
  /// List row r as shown: group and unit.
  std::string row(int r) const { return trimmed(ctx.screen.text(4 + r, 50, 25)); }
  int bar() const {
    for (int r = 1; r <= 18; ++r) {
      if (ctx.screen.at(4 + r, 49).attr == 0x07) return r;
    }
    return 0;
  }
};

TEST_F(GrptablTest, WindowLooksAsDrawn) {
  add_groups(3);
  t.keys.add({[this] {
                const Screen& s = ctx.screen;
                struct Cell {
                  int row, col;
                  std::uint8_t ch;
                  Attr attr;
                };
                const Cell cells[] = {
                    {2, 47, 201, 0x60},  {2, 48, 205, 0x60},  {2, 77, 187, 0x60},  // frame top
                    {3, 47, 186, 0x60},  {3, 48, ' ', 0x6e},  {3, 77, 186, 0x60},  // title line
                    {4, 47, 204, 0x60},  {4, 60, 205, 0x60},  {4, 77, 185, 0x60},  // separator
                    {5, 47, 186, 0x60},  {5, 48, ' ', 0x6e},  {22, 76, ' ', 0x6e},
                    {23, 47, 200, 0x60}, {23, 77, 188, 0x60},                      // bottom
                    {22, 49, ' ', 0x70}, {22, 75, ' ', 0x70},                      // list area
                    {5, 49, ' ', 0x07},  {5, 75, ' ', 0x07},                       // the bar on row 1
                    {6, 50, 'G', 0x70},  {6, 71, 'K', 0x70},
                };
                for (const Cell& c : cells) {
                  EXPECT_EQ(s.at(c.row, c.col).ch, c.ch) << c.row << "," << c.col;
                  EXPECT_EQ(s.at(c.row, c.col).attr, c.attr) << c.row << "," << c.col;
                }
                EXPECT_EQ(s.text(3, 59, 6), "GROUPS");
                EXPECT_EQ(s.at(3, 59).attr, 0x6e);
                EXPECT_EQ(row(1), line("G01", "KG"));
                EXPECT_EQ(row(4), "");
                EXPECT_FALSE(s.cursor().visible);
              },
              'A', key::Backspace, [this] {
                EXPECT_EQ(bar(), 1);
                EXPECT_FALSE(ctx.screen.cursor().visible);
              },
              key::Esc});
  t.run(GRPTABL);
  EXPECT_EQ(ctx.ACTION, 0);
}

TEST_F(GrptablTest, AddChangeAndDeleteThroughTheGroupForm) {
  // An empty file opens the form at once.
  t.keys.type("STEEL");
  t.keys.add(key::Enter);
  t.keys.type("KG");
  t.keys.add({key::Enter, [this] {
                EXPECT_EQ(row(1), line("STEEL", "KG"));
                EXPECT_EQ(bar(), 1);
              },
              key::Enter, key::Enter, key::CtrlEnd});
  t.keys.type("T");
  t.keys.add({key::Enter, [this] { EXPECT_EQ(row(1), line("STEEL", "T")); },
              key::Ins});
  t.keys.type("COPPER");
  t.keys.add({key::CtrlEnter, [this] {
                EXPECT_EQ(row(1), "COPPER");
                EXPECT_EQ(row(2), line("STEEL", "T"));
                EXPECT_EQ(bar(), 1);
              },
              key::Down, key::Del, key::Enter, [this] {
                EXPECT_EQ(row(1), "COPPER");
                EXPECT_EQ(row(2), "");
              },
              key::Del, key::Enter,
              // The file is empty again: the add form opens; Esc leaves it and
              // the table.
              key::Esc});
  t.run(GRPTABL);
  EXPECT_EQ(ctx.ACTION, action::add);
  EXPECT_EQ(ctx.QVGROUP.records(), 0);
}

TEST_F(GrptablTest, ACancelledAddAfterADuplicateLeavesTheTableInPlace) {
  add_groups(40);
  // The form opens below the bar: with the bar on row 4 (screen row 8), at
  // row 9, column 14; its description field is at screen row 13, column 27.
  t.keys.add({key::PgDn, key::Down, key::Down, key::Down, key::Ins});
  t.keys.type("G03");
  t.keys.add({key::Enter, [this] { EXPECT_EQ(ctx.screen.text(11, 17, 30), "     DUPLICATE NOT ALLOWED    "); },
              key::Esc,  // back to the first sentinel: the form is left
              key::Enter, [this] { EXPECT_EQ(ctx.screen.text(13, 27, 20), "G22                 "); },
              key::Esc, key::End, key::Down, [this] {
                EXPECT_EQ(row(1), line("G20", "KG"));
                EXPECT_EQ(row(18), line("G37", "KG"));
              },
              key::Esc});
  t.run(GRPTABL);
  EXPECT_EQ(ctx.QVGROUP.records(), 40);
}

TEST_F(GrptablTest, AFailedAddThatTheUserGoesOnFromLeavesTheFileAsItWas) {
  add_groups(40);
  t.engine.inject_write_error(1, file_error::disk_full);
  t.keys.add({key::PgDn, key::Ins});
  t.keys.type("G20A");
  t.keys.add({key::Enter, key::Enter, key::Enter,  // the stop box: go on
              [this] {
                // The table shows the file around where the group would be.
                EXPECT_EQ(row(1), line("G21", "KG"));
                EXPECT_EQ(row(18), line("G38", "KG"));
              },
              // Rows are still read from the right place.
              key::Home, key::Enter, [this] { EXPECT_EQ(ctx.screen.text(10, 27, 20), "G21                 "); },
              key::Esc, key::Esc});
  t.run(GRPTABL);
  EXPECT_EQ(ctx.QVGROUP.records(), 40);
}

TEST_F(GrptablTest, LookUpFromACallerPicksTheGroup) {
  add_groups(40);
  ctx.QVG.DESC = "G12";
  ctx.QVGROUP.get(QVG::QVGRP);
  ctx.ACTION = action::lookup;
  t.keys.add({[this] {
                EXPECT_EQ(row(1), line("G12", "KG"));
                EXPECT_EQ(bar(), 1);
              },
              key::Down, key::Down, key::Enter});
  t.run(GRPTABL);
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVG.DESC, "G14");
}

}  // namespace
