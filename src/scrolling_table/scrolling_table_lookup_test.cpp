// The scrolling table as a look-up, driven through the group table with a
// stand-in form: where it opens, what Enter picks, and what ACTION tells the
// caller.

#include "scrolling_table/scrolling_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "support/group_table_fixture.h"

namespace {

// Look-ups: the caller puts the value to start from into the buffer and sets
// ACTION = 4.
class GroupLookupTest : public GroupTableTest {
 protected:
  void lookup(const std::string& desc) {
    ctx.QVG.DESC = desc;
    ctx.QVGROUP.get(QVG::QVGRP);
    ctx.ACTION = action::lookup;
    ctx.screen.set_current_area({11, 34, 1, 13});
    run();
  }
};

TEST_F(GroupLookupTest, OpensOnTheValueAndEnterPicksIt) {
  add_groups(40);
  t.keys.add({expect_page(10, 27, 1), key::Down, key::Enter});
  lookup("G10");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVG.DESC, "G11");
  EXPECT_EQ(ctx.QVG.UNIT, "KG");
}

TEST_F(GroupLookupTest, OpensOnTheFirstRecordAtOrAfterTheValue) {
  add_groups(40);
  struct Case {
    std::string value;
    int first, bar;
    std::string picked;
  };
  const Case cases[] = {
      {"G05", 5, 1, "G05"},
      {"G05X", 6, 1, "G06"},
      {"G30", 23, 8, "G30"},
      {"", 1, 1, "G01"},
      // Beyond the last: the last page with the bar on the last record.
      {"ZZZ", 23, 18, "G40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    t.keys.add({expect_page(c.first, c.first + 17, c.bar), key::Enter});
    lookup(c.value);
    EXPECT_EQ(ctx.ACTION, action::none);
    EXPECT_EQ(trimmed(ctx.QVG.DESC.str()), c.picked);
  }
}

TEST_F(GroupLookupTest, StartRecordNearTheEndKeepsTheTablesPlace) {
  // The start record is read back into the buffer; the table must still
  // count its row reads and scrolls from the last row.
  add_groups(40);
  t.keys.add({expect_page(23, 40, 8), key::Up, key::Up, expect_page(23, 40, 6), key::Enter});
  lookup("G30");
  EXPECT_EQ(ctx.QVG.DESC, "G28");
  t.keys.add({key::End, key::Down, expect_page(11, 28, 18), key::Enter});
  lookup("G10");
  EXPECT_EQ(ctx.QVG.DESC, "G28");
}

TEST_F(GroupLookupTest, LeavingWithoutAPickReturnsFour) {
  add_groups(5);
  for (int k : {key::Esc, key::CtrlEsc}) {
    t.keys.add(k);
    lookup("G02");
    EXPECT_EQ(ctx.ACTION, action::lookup);
  }
}

TEST_F(GroupLookupTest, CtrlEnterOpensTheChangeFormInsteadOfPicking) {
  add_groups(5);
  form.steps = {cancel};
  t.keys.add({key::CtrlEnter, key::Esc});
  lookup("G02");
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::change});
  EXPECT_EQ(form.records, std::vector<std::string>{"G02"});
  EXPECT_EQ(ctx.ACTION, action::lookup);
}

TEST_F(GroupLookupTest, EmptyFileCancelledAddReturnsOne) {
  form.steps = {cancel};
  lookup("G02");
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::add});
  EXPECT_EQ(ctx.ACTION, action::add);
}

TEST_F(GroupLookupTest, RecordAddedIntoAnEmptyFileIsPickedWithEnter) {
  form.steps = {add_group("NEW")};
  t.keys.add({[this] { EXPECT_EQ(bar(), 1); }, key::Enter});
  lookup("G02");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVG.DESC, "NEW");
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::add});
}

TEST_F(GroupLookupTest, DeletingTheLastRecordThenAddingStillPicks) {
  add_groups(1);
  form.steps = {erase_group, add_group("NEW")};
  t.keys.add({key::Del, key::CtrlEsc});
  lookup("G01");
  // Nothing was picked: a look-up caller must not see 0 here.
  EXPECT_EQ(ctx.ACTION, action::lookup);

  form.steps = {erase_group, add_group("NEWER")};
  t.keys.add({key::Del, key::Enter});
  lookup("NEW");
  EXPECT_EQ(ctx.ACTION, action::none);
  EXPECT_EQ(ctx.QVG.DESC, "NEWER");
}

}  // namespace
