// The scrolling table, driven through the group table (with a stand-in form,
// so each test says exactly what the form does) and through the locator
// tables of locator_fixture.h.

#include "tables/scrolling_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "support/test_context.h"
#include "tables/grptabl.h"
#include "support/locator_fixture.h"

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string group_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "G%02d", i);
  return name;
}

/// A form that does what the test queued for its next call, and remembers
/// the ACTION and the record it was called with.
struct FakeForm {
  std::deque<std::function<void(Context&)>> steps;
  std::vector<std::int16_t> actions;
  std::vector<std::string> records;  // QVG:DESC at each call

  void operator()(Context& c) {
    actions.push_back(c.ACTION);
    records.push_back(trimmed(c.QVG.DESC.str()));
    ASSERT_FALSE(steps.empty()) << "unexpected form call";
    auto step = std::move(steps.front());
    steps.pop_front();
    step(c);
  }
};

void cancel(Context&) {}
auto add_group(std::string desc) {
  return [desc](Context& c) {
    c.QVG.DESC = desc;
    c.QVGROUP.add();
    if (c.QVGROUP.error_code() == 0) c.ACTION = action::none;
  };
}
auto rename_group(std::string desc) {
  return [desc](Context& c) {
    c.QVG.DESC = desc;
    c.QVGROUP.put();
    if (c.QVGROUP.error_code() == 0) c.ACTION = action::none;
  };
}
void erase_group(Context& c) {
  c.QVGROUP.erase();
  if (c.QVGROUP.error_code() == 0) c.ACTION = action::none;
}

class GroupTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    // As from the main menu's "Group Items": the window opens at row 2,
    // column 47.
    ctx.screen.set_current_area({11, 34, 1, 13});
  }

  void add_groups(int n) {
    ASSERT_TRUE(t.engine.begin_batch());
    for (int i = 1; i <= n; ++i) {
      ctx.QVG.DESC = group_name(i);
      ctx.QVG.UNIT = "KG";
      ctx.QVGROUP.add();
      ASSERT_EQ(ctx.QVGROUP.error_code(), 0);
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }

  /// The group shown on list row r (1 to 18), "" for a blank row.
  std::string row(int r) const { return trimmed(ctx.screen.text(4 + r, 50, 20)); }
  /// The row under the bar, 0 when none is drawn.
  int bar() const {
    int found = 0;
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(4 + r, 49).attr == reverse(0x70)) {
        EXPECT_EQ(found, 0) << "two bars";
        for (int c = 49; c < 49 + 27; ++c) EXPECT_EQ(ctx.screen.at(4 + r, c).attr, reverse(0x70)) << r << "," << c;
        found = r;
      }
    }
    return found;
  }
  std::string page() const {
    std::string s;
    for (int r = 1; r <= kPageSize; ++r) s += (r > 1 ? "," : "") + row(r);
    return s;
  }
  /// The page that shows groups first..last, blank rows after them.
  static std::string groups(int first, int last) {
    std::string s;
    for (int r = 0; r < kPageSize; ++r) {
      s += (r > 0 ? "," : "") + (first + r <= last ? group_name(first + r) : std::string());
    }
    return s;
  }

  void run() {
    TableSpec spec = group_table(ctx);
    spec.form = [this](Context& c) { form(c); };
    t.run([&](Context& c) { run_table(c, spec); });
    // A form call the test prepared for that never came is a skipped step too.
    EXPECT_TRUE(form.steps.empty()) << form.steps.size() << " prepared form call(s) never came";
    form.steps.clear();
  }

  /// A check step: the page shows groups first..last with the bar on `bar_row`.
  std::function<void()> expect_page(int first, int last, int bar_row) {
    return [=, this] {
      EXPECT_EQ(page(), groups(first, last));
      EXPECT_EQ(bar(), bar_row);
    };
  }

  TestContext t;
  Context& ctx = t.ctx;
  FakeForm form;
};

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
  t.keys.add({key::Down, 'A', 'z', key::Backspace, key::Right, expect_page(1, 5, 3), key::F(1),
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

// The locator: typed text goes into the key's first field and the page moves
// to the first record at or after it.
class ItemLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.open_files();
    ctx.screen.set_current_area({11, 34, 1, 13});  // the window opens at row 2, column 8
    ASSERT_TRUE(t.engine.begin_batch());
    for (int i = 1; i <= 40; ++i) {
      char num[16];
      std::snprintf(num, sizeof num, "%c%02d", i <= 20 ? 'A' : 'B', i <= 20 ? i : i - 20);
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = "ITEM " + std::to_string(i);
      ctx.QVMASTER.add();
      ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }

  void run() {
    t.run([](Context& c) { run_table(c, item_locator_table(c, [](Context&) { FAIL() << "no form expected"; })); });
  }

  std::string box() const { return ctx.screen.text(3, 11, 7); }
  std::string row(int r) const { return trimmed(ctx.screen.text(5 + r, 11, 7)); }
  int bar() const {
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(5 + r, 10).attr == reverse(0x70)) return r;
    }
    return 0;
  }
  /// A check step: the box, the cursor after the typed text, the first
  /// row and the bar's row with the record under it.
  std::function<void()> expect(std::string typed, std::string first, int bar_row, std::string under_bar) {
    return [=, this] {
      EXPECT_EQ(box(), typed + std::string(7 - typed.size(), ' '));
      EXPECT_TRUE(ctx.screen.cursor().visible);
      EXPECT_EQ(ctx.screen.cursor().row, 3);
      EXPECT_EQ(ctx.screen.cursor().col, 11 + static_cast<int>(typed.size()));
      EXPECT_EQ(row(1), first);
      EXPECT_EQ(bar(), bar_row);
      EXPECT_EQ(row(bar_row), under_bar);
    };
  }

  TestContext t;
  Context& ctx = t.ctx;
};

TEST_F(ItemLocatorTest, TypingAndBackspaceLocate) {
  t.keys.add({expect("", "A01", 1, "A01"),
              'A', expect("A", "A01", 1, "A01"),
              '1', expect("A1", "A10", 1, "A10"),
              key::Backspace, expect("A", "A01", 1, "A01"),
              key::Backspace, expect("", "A01", 1, "A01"),
              'b', '1', expect("b1", "B03", 8, "B10"),
              // A key other than typing empties the locator.
              key::PgUp, expect("", "A05", 8, "A12"),
              key::Esc});
  run();  // Esc on the list leaves the table
}

TEST_F(ItemLocatorTest, LeftOnRowOneStartsTheLocatorAgain) {
  // Back on the locator sentinel the typed text stays shown, but the next
  // character starts a new text.
  t.keys.add({'A', '1', key::Left, [this] {
                EXPECT_EQ(box(), "A1     ");
                EXPECT_EQ(ctx.screen.cursor().col, 11);
                EXPECT_EQ(bar(), 1);
              },
              'B', expect("B", "B01", 1, "B01"), key::Esc});
  run();
}

TEST_F(ItemLocatorTest, AFullLocatorIgnoresMoreTyping) {
  t.keys.add({'A', '1', '0', ' ', 'X', 'Y', 'Z', expect("A10 XYZ", "A11", 1, "A11"),
              '9', expect("A10 XYZ", "A11", 1, "A11"),
              [this] { EXPECT_EQ(t.display.beeps, 0); },
              key::Backspace, expect("A10 XY", "A11", 1, "A11"), key::Esc});
  run();
}

TEST_F(ItemLocatorTest, TextAfterTheLastItemShowsTheLastPage) {
  t.keys.add({'Z', expect("Z", "B03", 18, "B20"), key::Esc});
  run();
}

TEST_F(ItemLocatorTest, TypingAheadLocatesOnceForTheWholeRun) {
  // No pause between the keys: the locate waits for the last of them. A
  // locate ends with a page fill, which clears the buffer, so the item number
  // each key finds in the buffer tells whether the key before it located.
  std::vector<std::string> found;
  TableSpec spec = item_locator_table(ctx, [](Context&) {});
  spec.locator_target = [&found](Context& c, std::string_view text) {
    found.push_back(trimmed(c.QVM.NUM.str()));
    c.QVM.NUM = text;
  };
  t.keys.add({'B', '1', '5', expect("B15", "B03", 13, "B15"), 'X', key::Esc});
  t.run([&](Context& c) { run_table(c, spec); });
  EXPECT_EQ(found, (std::vector<std::string>{"", "B", "B1", ""}));
}

TEST_F(ItemLocatorTest, EqualNumbersLocateTheSmallerDescriptionFirst) {
  for (const char* desc : {"ZETA", "ALPHA"}) {
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = "A05";
    ctx.QVM.DESC = desc;
    ctx.QVMASTER.add();
  }
  t.keys.add({'A', '0', '5', [this] {
                EXPECT_EQ(row(bar()), "A05");
                EXPECT_EQ(trimmed(ctx.screen.text(5 + bar(), 19, 25)), "ALPHA");
              },
              key::Esc});
  run();
}

TEST(EntryLocatorTest, TypedDigitsAreAWholeNumber) {
  TestContext t;
  t.open_files();
  Context& ctx = t.ctx;
  for (int i = 1; i <= 30; ++i) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = static_cast<std::int16_t>(i);
    ctx.QVTRANS.add();
  }
  // The window opens at row 2, column 7: list row r is screen row 5 + r.
  auto entry_at = [&](int r) { return trimmed(ctx.screen.text(5 + r, 10, 4)); };
  auto bar = [&] {
    for (int r = 1; r <= kPageSize; ++r) {
      if (ctx.screen.at(5 + r, 9).attr == reverse(0x70)) return r;
    }
    return 0;
  };
  t.keys.add({'2', '5', [&] {
                EXPECT_EQ(ctx.screen.text(3, 10, 4), "25  ");
                EXPECT_EQ(entry_at(1), "  13");
                EXPECT_EQ(bar(), 13);
                EXPECT_EQ(entry_at(13), "  25");
              },
              '0', '0', '1', [&] { EXPECT_EQ(ctx.screen.text(3, 10, 4), "2500"); },
              key::Backspace, key::Backspace, key::Backspace, [&] {
                EXPECT_EQ(ctx.screen.text(3, 10, 4), "2   ");
                EXPECT_EQ(entry_at(1), "   2");
                EXPECT_EQ(bar(), 1);
              },
              key::Backspace, '9', [&] {
                EXPECT_EQ(entry_at(1), "   9");
                EXPECT_EQ(entry_at(18), "  26");
                EXPECT_EQ(bar(), 1);
              },
              // Not a number: 0, the first entry.
              key::Backspace, 'X', [&] {
                EXPECT_EQ(entry_at(1), "   1");
                EXPECT_EQ(bar(), 1);
              },
              key::Esc});
  ctx.screen.set_current_area({11, 34, 1, 13});
  t.run([](Context& c) { run_table(c, entry_locator_table(c, [](Context&) {})); });
}

}  // namespace
