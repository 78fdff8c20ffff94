// The page arithmetic on a group file alone, without a window: after every
// operation the rows show consecutive records of the file, the bar is where
// it should be, and the file's current record is the one in the last row in
// use, which is what the next operation counts from.

#include "scrolling_table/table_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/group_table_fixture.h"
#include "support/recorded_rows.h"
#include "support/test_context.h"

namespace {

/// The list rows as the page left them: the group on each row.
struct GroupRows : RecordedRows {
  explicit GroupRows(const QVG& buffer) : buffer(buffer) {}
  std::string text() const override { return trimmed(buffer.DESC.str()); }
  const QVG& buffer;
};

enum class Op {
  open_first,
  open_at,     // a look-up from `value`
  page_down,
  page_up,
  last_page,   // Ctrl+PgDn
  first_page,  // Ctrl+PgUp
  line_down,   // Down on row 18
  line_up,     // Up on row 1
  locate,      // the locator typed `value`
  add,         // a form added `value`
  change,      // a form renamed the bar's record to `value`
  remove,      // a form deleted the bar's record
  cancel,      // a change or delete form left without writing
};

struct Move {
  int bar;  // where the list field leaves the bar first; 0 where the page has it
  Op op;
  std::string value = "";
};

struct PageCase {
  const char* what;
  int records;
  std::vector<Move> moves;
  std::string first, last;  // the page afterwards: every record from first to last
  int bar;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.what; }

class TablePageTest : public ::testing::TestWithParam<PageCase> {
 protected:
  void SetUp() override { t.open_files(); }

  void add_groups(int n) {
    ASSERT_TRUE(t.engine.begin_batch());
    for (int i = 1; i <= n; ++i) {
      ctx.QVG.DESC = group_name(i);
      file.add();
      ASSERT_EQ(file.error_code(), 0);
      groups.push_back(group_name(i));
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }

  /// The group a forward read from the current position reaches ("none"
  /// past the last); the position and the buffer are put back.
  std::string next_from_current() {
    const KeyedFile::Position at = file.position();
    const QVG buffer = ctx.QVG;
    file.next();
    const std::string found = file.error_code() == 0 ? trimmed(ctx.QVG.DESC.str()) : "none";
    file.restore(at);
    ctx.QVG = buffer;
    return found;
  }

  /// The record under the bar, read as a form would be given it; it must be
  /// the one the row shows.
  void read_bar_record() {
    const std::string shown = rows.rows[page.bar_row() - 1];
    page.read_bar_record();
    ASSERT_EQ(file.error_code(), 0);
    EXPECT_EQ(trimmed(ctx.QVG.DESC.str()), shown) << "row read of bar row " << page.bar_row();
  }

  void apply(const Move& m) {
    page.start_cycle();
    if (m.bar != 0) page.set_bar_row(m.bar);
    switch (m.op) {
      case Op::open_first:
        page.open_first();
        break;
      case Op::open_at:
        ctx.QVG.DESC = m.value;
        page.open_at_value();
        break;
      case Op::page_down:
        page.page_down();
        break;
      case Op::page_up:
        page.page_up();
        break;
      case Op::last_page:
        page.last_page();
        break;
      case Op::first_page:
        page.first_page();
        break;
      case Op::line_down:
        page.line_down();
        break;
      case Op::line_up:
        page.line_up();
        break;
      case Op::locate:
        ctx.QVG.DESC = m.value;
        page.locate();
        break;
      case Op::add:
        file.clear();
        ctx.QVG.DESC = m.value;
        file.add();
        ASSERT_EQ(file.error_code(), 0);
        groups.push_back(m.value);
        page.fill_around_current();
        break;
      case Op::change: {
        read_bar_record();
        const std::string old = trimmed(ctx.QVG.DESC.str());
        ctx.QVG.DESC = m.value;
        file.put();
        ASSERT_EQ(file.error_code(), 0);
        std::replace(groups.begin(), groups.end(), old, m.value);
        page.fill_around_current();
        break;
      }
      case Op::remove: {
        read_bar_record();
        const std::string old = trimmed(ctx.QVG.DESC.str());
        file.erase();
        ASSERT_EQ(file.error_code(), 0);
        groups.erase(std::find(groups.begin(), groups.end(), old));
        page.fill_after_delete();
        break;
      }
      case Op::cancel:
        read_bar_record();
        page.back_to_last_row();
        break;
    }
    std::sort(groups.begin(), groups.end());
  }

  /// The rule between operations: the rows are consecutive records, blank
  /// after the last, and the current record is the last one shown. (The bar
  /// may stand on a blank row; the list field moves it off.)
  void expect_rule() {
    const auto first = std::find(groups.begin(), groups.end(), rows.rows[0]);
    ASSERT_NE(first, groups.end()) << "row 1 shows " << rows.rows[0];
    int in_use = 0;
    for (auto g = first; g != groups.end() && in_use < kPageSize; ++g, ++in_use) {
      ASSERT_EQ(rows.rows[in_use], *g) << "row " << in_use + 1;
    }
    for (int r = in_use; r < kPageSize; ++r) EXPECT_EQ(rows.rows[r], "") << "row " << r + 1;
    const auto after = first + in_use;
    EXPECT_EQ(next_from_current(), after == groups.end() ? "none" : *after) << "the current record";
  }

  TestContext t;
  Context& ctx = t.ctx;
  KeyedFile& file = ctx.QVGROUP;
  GroupRows rows{ctx.QVG};
  TablePage page{file, QVG::QVGRP, t.engine, rows};
  std::vector<std::string> groups;  // the file's groups in key order
};

TEST_P(TablePageTest, KeepsTheRowsTheBarAndTheCurrentRecord) {
  const PageCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(add_groups(c.records));
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i + 1));
    ASSERT_NO_FATAL_FAILURE(apply(c.moves[i]));
    ASSERT_NO_FATAL_FAILURE(expect_rule());
  }
  EXPECT_EQ(rows.rows[0], c.first);
  EXPECT_EQ(*std::find_if(rows.rows.rbegin(), rows.rows.rend(), [](const std::string& r) { return !r.empty(); }),
            c.last);
  EXPECT_EQ(page.bar_row(), c.bar);
}

const Move opened{0, Op::open_first};

INSTANTIATE_TEST_SUITE_P(
    Cases, TablePageTest,
    ::testing::Values(
        // Fewer records than a page: the rows after them are blank, and the
        // bar goes no further than the last.
        PageCase{"5: first page", 5, {opened}, "G01", "G05", 1},
        PageCase{"5: PgDn", 5, {opened, {1, Op::page_down}}, "G01", "G05", 5},
        PageCase{"5: Ctrl+PgDn", 5, {opened, {2, Op::last_page}}, "G01", "G05", 5},
        PageCase{"5: PgUp", 5, {opened, {3, Op::page_up}}, "G01", "G05", 1},
        PageCase{"5: Up on row 1", 5, {opened, {1, Op::line_up}}, "G01", "G05", 1},
        PageCase{"5: Down from the last record", 5, {opened, {18, Op::line_down}}, "G01", "G05", 18},
        // Exactly a page: PgDn and Down on row 18 read nothing.
        PageCase{"18: PgDn", 18, {opened, {1, Op::page_down}}, "G01", "G18", 18},
        PageCase{"18: Down on row 18", 18, {opened, {18, Op::line_down}}, "G01", "G18", 18},
        PageCase{"19: PgDn", 19, {opened, {1, Op::page_down}}, "G02", "G19", 1},
        // Paging through 40 keeps the bar's row until an end is reached.
        PageCase{"40: PgDn", 40, {opened, {7, Op::page_down}}, "G19", "G36", 7},
        PageCase{"40: PgDn twice", 40, {opened, {7, Op::page_down}, {0, Op::page_down}}, "G23", "G40", 7},
        PageCase{"40: PgDn on the last page",
                 40,
                 {opened, {7, Op::page_down}, {0, Op::page_down}, {0, Op::page_down}},
                 "G23",
                 "G40",
                 18},
        PageCase{"40: PgUp from the last page", 40, {opened, {0, Op::last_page}, {0, Op::page_up}}, "G05", "G22", 18},
        PageCase{"40: PgUp to the first page",
                 40,
                 {opened, {0, Op::last_page}, {0, Op::page_up}, {0, Op::page_up}},
                 "G01",
                 "G18",
                 18},
        PageCase{"40: PgUp on the first page", 40, {opened, {9, Op::page_up}}, "G01", "G18", 1},
        PageCase{"40: Ctrl+PgDn", 40, {opened, {3, Op::last_page}}, "G23", "G40", 18},
        PageCase{"40: Ctrl+PgUp", 40, {opened, {0, Op::last_page}, {5, Op::first_page}}, "G01", "G18", 1},
        // One-line scrolls, and the counts still right after them.
        PageCase{"40: Up on row 1 of the last page", 40, {opened, {0, Op::last_page}, {1, Op::line_up}}, "G22", "G39", 1},
        PageCase{"40: Down on row 18", 40, {opened, {18, Op::line_down}, {18, Op::line_down}}, "G03", "G20", 18},
        PageCase{"40: Up on row 1 of the first page", 40, {opened, {1, Op::line_up}}, "G01", "G18", 1},
        PageCase{"40: scrolled up, then down to the end",
                 40,
                 {opened, {0, Op::last_page}, {1, Op::line_up}, {18, Op::line_down}},
                 "G23",
                 "G40",
                 18},
        // Look-up openings and locates: the bar on the record found.
        PageCase{"look-up of a record in the file", 40, {{0, Op::open_at, "G10"}}, "G10", "G27", 1},
        PageCase{"look-up between two records", 40, {{0, Op::open_at, "G05X"}}, "G06", "G23", 1},
        PageCase{"look-up among the last 17", 40, {{0, Op::open_at, "G30"}}, "G23", "G40", 8},
        PageCase{"look-up past the last", 40, {{0, Op::open_at, "ZZZ"}}, "G23", "G40", 18},
        PageCase{"look-up in a short file", 5, {{0, Op::open_at, "G04"}}, "G01", "G05", 4},
        PageCase{"locate", 40, {opened, {6, Op::locate, "G15"}}, "G15", "G32", 1},
        PageCase{"locate among the last 17", 40, {opened, {1, Op::locate, "G30"}}, "G23", "G40", 8},
        PageCase{"locate past the last", 40, {opened, {1, Op::locate, "ZZZ"}}, "G23", "G40", 18},
        // After a form: the page around the written record, or from the same
        // first record after a delete, or unchanged after a cancel.
        PageCase{"add in the middle", 40, {opened, {3, Op::add, "G10A"}}, "G10A", "G27", 1},
        PageCase{"add among the last 17", 40, {opened, {3, Op::add, "G30A"}}, "G24", "G40", 8},
        PageCase{"change a key to sort later", 40, {opened, {5, Op::change, "G35A"}}, "G24", "G40", 13},
        PageCase{"delete row 4", 40, {opened, {0, Op::page_down}, {4, Op::remove}}, "G19", "G37", 4},
        PageCase{"delete the last record", 40, {opened, {0, Op::last_page}, {18, Op::remove}}, "G22", "G39", 18},
        PageCase{"delete down to one page", 19, {opened, {0, Op::last_page}, {18, Op::remove}}, "G01", "G18", 18},
        PageCase{"delete in a short file", 5, {opened, {5, Op::remove}}, "G01", "G04", 5},
        PageCase{"cancelled forms",
                 40,
                 {opened, {0, Op::page_down}, {3, Op::cancel}, {18, Op::cancel}, {1, Op::cancel}, {18, Op::line_down}},
                 "G20",
                 "G37",
                 18}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
