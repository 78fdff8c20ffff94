// The scrolling table, driven through the group table with a stand-in form:
// the page and the bar under the page keys and the one-line scrolls, the page
// rebuilt after an add, a change or a delete, and how the table is left.

#include "scrolling_table/scrolling_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "support/group_table_fixture.h"

namespace {

TEST_F(GroupTableTest, FiveRecordsLeaveBlankRowsAndTheBarSkipsThem) {
  add_groups(5);
  t.keys.add({expect_page(1, 5, 1), [this] {
                for (int r = 6; r <= kPageSize; ++r) {
                  for (int c = 49; c < 49 + 27; ++c) {
                    ASSERT_EQ(ctx.screen.at(4 + r, c).ch, ' ');
                    ASSERT_EQ(ctx.screen.at(4 + r, c).attr, 0x70);
                  }
                }
              },
              // Down from the last record runs through the blank rows and
              // completes on row 18; nothing is read and the bar comes back
              // to row 1.
              key::Down, key::Down, key::Down, key::Down, expect_page(1, 5, 5), key::Down, expect_page(1, 5, 1),
              key::Esc});
  run();
  EXPECT_EQ(ctx.ACTION, 0);
  EXPECT_TRUE(form.actions.empty());
}

struct PageKeyCase {
  int records;
  std::vector<int> before;  // keys that place the bar first
  int key;
  int first, last, bar;  // the page and bar afterwards
};

void PrintTo(const PageKeyCase& c, std::ostream* os) { *os << c.records << " records, key " << c.key; }

class PageKeyTest : public GroupTableTest, public ::testing::WithParamInterface<PageKeyCase> {};

TEST_P(PageKeyTest, MovesPageAndBar) {
  const PageKeyCase& c = GetParam();
  add_groups(c.records);
  for (int k : c.before) t.keys.add(k);
  t.keys.add({c.key, expect_page(c.first, c.last, c.bar), key::Esc});
  run();
}

INSTANTIATE_TEST_SUITE_P(Cases, PageKeyTest,
                         ::testing::Values(
                             // Five records: the bar goes to the last record or the first.
                             PageKeyCase{5, {}, key::PgDn, 1, 5, 5},
                             PageKeyCase{5, {}, key::CtrlPgDn, 1, 5, 5},
                             PageKeyCase{5, {key::Down, key::Down}, key::PgUp, 1, 5, 1},
                             PageKeyCase{5, {key::Down, key::Down}, key::CtrlPgUp, 1, 5, 1},
                             // A full first page: PgDn puts the bar on row 18 and
                             // Down on row 18 does nothing.
                             PageKeyCase{18, {}, key::PgDn, 1, 18, 18},
                             PageKeyCase{18, {key::End}, key::Down, 1, 18, 18},
                             PageKeyCase{19, {}, key::PgDn, 2, 19, 1},
                             PageKeyCase{40, {}, key::CtrlPgDn, 23, 40, 18},
                             PageKeyCase{40, {key::CtrlPgDn}, key::CtrlPgUp, 1, 18, 1},
                             // Up on row 1 of the first page does nothing.
                             PageKeyCase{40, {}, key::Up, 1, 18, 1}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(GroupTableTest, PagingThroughFortyRecordsKeepsTheBarRow) {
  add_groups(40);
  for (int i = 0; i < 6; ++i) t.keys.add(key::Down);
  t.keys.add({expect_page(1, 18, 7),
              key::PgDn, expect_page(19, 36, 7),
              key::PgDn, expect_page(23, 40, 7),
              key::PgDn, expect_page(23, 40, 18),
              key::PgUp, expect_page(5, 22, 18),
              key::PgUp, expect_page(1, 18, 18),
              key::PgUp, expect_page(1, 18, 1),
              key::Esc});
  run();
}

TEST_F(GroupTableTest, OneLineScrollsAtBothEnds) {
  add_groups(40);
  t.keys.add({key::CtrlPgDn, key::Home, expect_page(23, 40, 1),
              key::Up, expect_page(22, 39, 1),
              [this] {
                EXPECT_EQ(t.display.scrolls, 1);
                EXPECT_EQ(t.display.last_scroll_n, -1);
                EXPECT_EQ(t.display.last_scroll.row, 5);
                EXPECT_EQ(t.display.last_scroll.col, 49);
                EXPECT_EQ(t.display.last_scroll.rows, 18);
                EXPECT_EQ(t.display.last_scroll.cols, 27);
              },
              // The table still knows where it is: Down on row 18 reads 40.
              key::End, key::Down, expect_page(23, 40, 18),
              key::CtrlPgUp, key::End, key::Down, expect_page(2, 19, 18),
              key::Down, expect_page(3, 20, 18),
              [this] { EXPECT_EQ(t.display.scrolls, 4); },
              // Enter reads the record under the bar.
              key::Enter, key::Esc});
  form.steps = {cancel};
  run();
  EXPECT_EQ(form.records, std::vector<std::string>{"G20"});
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::change});
}

// A notch of the wheel is three arrow keys, scrolling a line each past the
// page's ends; a click moves the bar to its row, and a click on the bar is
// Enter. The list's row 1 is on screen row 5, from column 49, 27 wide.
TEST_F(GroupTableTest, TheWheelMovesTheBarThreeRowsAndAClickOnTheBarIsEnter) {
  add_groups(40);
  t.keys.add({key::WheelDown, expect_page(1, 18, 4),
              key::End, key::WheelDown, expect_page(4, 21, 18),
              key::WheelUp, expect_page(4, 21, 15),
              key::Home, key::WheelUp, expect_page(1, 18, 1),
              key::WheelUp, expect_page(1, 18, 1),
              key::Click(9, 60), expect_page(1, 18, 5),
              key::Click(9, 48), key::Click(4, 60), key::Click(23, 60), expect_page(1, 18, 5),
              key::Click(9, 75), key::Esc});
  form.steps = {cancel};
  run();
  EXPECT_EQ(form.records, std::vector<std::string>{"G05"});
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::change});
}

struct AddCase {
  std::string desc;
  std::string page;  // first and last group of the page
  int bar;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << "add " << c.desc; }

class AddTest : public GroupTableTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddTest, RebuildsThePageAroundTheNewRecord) {
  const AddCase& c = GetParam();
  add_groups(40);
  form.steps = {add_group(c.desc)};
  t.keys.add({key::Ins, [&, this] {
                EXPECT_EQ(row(1) + ".." + row(18), c.page);
                EXPECT_EQ(bar(), c.bar);
                EXPECT_EQ(row(c.bar), c.desc);
              },
              key::Esc});
  run();
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::add});
  EXPECT_EQ(form.records, std::vector<std::string>{""}) << "the buffer is cleared for an add";
  EXPECT_EQ(ctx.ACTION, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddTest,
                         ::testing::Values(AddCase{"G10A", "G10A..G27", 1},  // in the middle: on row 1
                                           AddCase{"G30A", "G24..G40", 8}),  // among the last 17
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct DeleteCase {
  int records;
  std::vector<int> before;  // keys that put the bar on the record to delete
  std::string deleted;
  std::string first, under_bar, last;  // rows 1, the bar's and 18 afterwards
  int bar;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << "delete " << c.deleted << " of " << c.records; }

class DeleteTest : public GroupTableTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, RebuildsThePageFromTheSameFirstRecord) {
  const DeleteCase& c = GetParam();
  add_groups(c.records);
  form.steps = {erase_group};
  for (int k : c.before) t.keys.add(k);
  t.keys.add({key::Del, [&, this] {
                EXPECT_EQ(row(1), c.first);
                EXPECT_EQ(bar(), c.bar);
                EXPECT_EQ(row(c.bar), c.under_bar);
                EXPECT_EQ(row(18), c.last);
              },
              key::Esc});
  run();
  EXPECT_EQ(form.records, std::vector<std::string>{c.deleted});
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::remove});
  EXPECT_EQ(ctx.QVGROUP.records(), c.records - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTest,
    ::testing::Values(
        // Row 4 of a full page: the rows below move up, the bar stays.
        DeleteCase{40, {key::PgDn, key::Down, key::Down, key::Down}, "G22", "G19", "G23", "G37", 4},
        DeleteCase{40, {}, "G01", "G02", "G02", "G19", 1},
        // The last record: the last page moves down one.
        DeleteCase{40, {key::CtrlPgDn}, "G40", "G22", "G39", "G39", 18},
        // Down to one page: the last row goes blank and the bar moves up to
        // the last record.
        DeleteCase{19, {key::CtrlPgDn}, "G19", "G01", "G18", "G18", 18},
        DeleteCase{18, {key::Home}, "G01", "G02", "G02", "", 1}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(GroupTableTest, DeletingTheOnlyRecordOpensTheAddFormAndItsCancelLeaves) {
  add_groups(1);
  form.steps = {erase_group, cancel};
  t.keys.add(key::Del);
  run();
  EXPECT_EQ(form.actions, (std::vector<std::int16_t>{action::remove, action::add}));
  EXPECT_EQ(ctx.ACTION, action::add);
}

TEST_F(GroupTableTest, AnEmptyFileAsksForAnAddAtOnce) {
  form.steps = {add_group("FIRST")};
  t.keys.add({[this] {
                EXPECT_EQ(row(1), "FIRST");
                EXPECT_EQ(bar(), 1);
              },
              key::Esc});
  run();
  EXPECT_EQ(form.actions, std::vector<std::int16_t>{action::add});
  EXPECT_EQ(ctx.ACTION, 0);
}

TEST_F(GroupTableTest, ChangingAKeyMovesTheBarWithTheRecord) {
  add_groups(40);
  form.steps = {rename_group("G35A")};
  t.keys.add({key::Down, key::Down, key::Down, key::Down, key::Enter, [this] {
                EXPECT_EQ(row(1), "G24");
                EXPECT_EQ(bar(), 13);
                EXPECT_EQ(row(13), "G35A");
              },
              key::Esc});
  run();
  EXPECT_EQ(form.records, std::vector<std::string>{"G05"});
}

TEST_F(GroupTableTest, ACancelledFormLeavesTheTableWhereItWas) {
  add_groups(40);
  form.steps = {cancel, cancel, cancel};
  t.keys.add({key::PgDn, key::Down, key::Down, key::Enter,  // G21, cancelled
              key::Down, key::Del,                          // G22, cancelled
              key::Ins,                                     // cancelled add
              key::End, key::Enter, expect_page(19, 36, 18), key::Esc});
  form.steps.push_back(cancel);
  run();
  EXPECT_EQ(form.records, (std::vector<std::string>{"G21", "G22", "", "G36"}));
}

TEST_F(GroupTableTest, LettersAndKeysWithoutActionDoNothing) {
  add_groups(5);
  t.keys.add({key::Down, 'A', 'z', key::Backspace, key::Right, expect_page(1, 5, 3), key::F(2),
              [this] { EXPECT_EQ(t.display.beeps, 1); }, key::Esc});
  run();
  EXPECT_TRUE(form.actions.empty());
}

TEST_F(GroupTableTest, LeavingRestoresTheActionOfTheCall) {
  add_groups(5);
  struct Case {
    std::int16_t action;
    int key;
  };
  for (Case c : {Case{0, key::Esc}, Case{0, key::CtrlEsc}, Case{2, key::Esc}, Case{2, key::CtrlEsc}}) {
    ctx.ACTION = c.action;
    form.steps = {cancel};
    form.actions.clear();
    // A cancelled form leaves its own ACTION behind; leaving undoes it.
    t.keys.add({key::Ins, c.key});
    run();
    EXPECT_EQ(ctx.ACTION, c.action);
  }
}

}  // namespace
