// Two files as one list (TwoFiles), each limited to one item's part of its
// key, under the page's arithmetic: after every key the rows show
// consecutive entries of the list (the first file's, then the second's) and
// blanks after the last, whatever the two parts hold, so every skip and
// read across the place where one file ends and the other begins counts
// right.

#include "scrolling_table/table_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scrolling_table/table_page.h"
#include "support/recorded_rows.h"
#include "support/test_context.h"

namespace {

/// The rows as the page left them: "h<entry>" for a posted transaction,
/// "c<run>" for a closed period.
struct Rows : RecordedRows {
  Rows(const QVH& h, const QVC& c, const TableSource& source) : h(h), c(c), source(source) {}
  std::string text() const override {
    return source.part() == 0 ? "h" + std::to_string(h.NTRY) : "c" + std::to_string(c.RUN);
  }
  const QVH& h;
  const QVC& c;
  const TableSource& source;
};

struct Parts {
  int history, closings;
};

void PrintTo(const Parts& p, std::ostream* os) { *os << p.history << " and " << p.closings; }

class TwoFilesTest : public ::testing::TestWithParam<Parts> {
 protected:
  void SetUp() override { t.open_files(); }

  /// `history` entries and `closings` periods of item B2, between those of
  /// A1 and C3, which the limits must keep out.
  void build(int history, int closings) {
    ASSERT_TRUE(t.engine.begin_batch());
    int entry = 0;  // an entry number is posted once in a run
    for (const char* num : {"A1", "B2", "C3"}) {
      const bool ours = std::string(num) == "B2";
      for (int i = 1; i <= (ours ? history : 3); ++i) {
        ctx.QVHIST.clear();
        ctx.QVH.ITMNO = num;
        ctx.QVH.ITMDSC = "Item";
        ctx.QVH.RUN = 1;
        ctx.QVH.NTRY = static_cast<std::int16_t>(++entry);
        ctx.QVHIST.add();
        ASSERT_EQ(ctx.QVHIST.error_code(), 0);
        if (ours) list.push_back("h" + std::to_string(entry));
      }
      for (int run = (ours ? closings : 3); run >= 1; --run) {
        ctx.QVCLOSE.clear();
        ctx.QVC.NUM = num;
        ctx.QVC.DESC = "item";  // another letter case: the same item
        ctx.QVC.RUN = run;
        ctx.QVCLOSE.add();
        ASSERT_EQ(ctx.QVCLOSE.error_code(), 0);
        if (ours) list.push_back("c" + std::to_string(run));
      }
    }
    ASSERT_TRUE(t.engine.commit_batch());
    ctx.QVH.ITMNO = "B2";
    ctx.QVH.ITMDSC = "ITEM";
    ctx.QVHIST.limit(QVH::QVHITM, 2);
    ctx.QVC.NUM = "b2";
    ctx.QVC.DESC = "Item";
    ctx.QVCLOSE.limit(QVC::QVCITM, 2);
  }

  /// The rows are consecutive entries of the list, blank after its last.
  void expect_consecutive(const std::string& after) {
    SCOPED_TRACE(after);
    if (list.empty()) {
      for (const std::string& r : rows.rows) EXPECT_EQ(r, "");
      return;
    }
    const auto first = std::find(list.begin(), list.end(), rows.rows[0]);
    ASSERT_NE(first, list.end()) << "row 1 shows " << rows.rows[0];
    int in_use = 0;
    for (auto e = first; e != list.end() && in_use < kPageSize; ++e, ++in_use) {
      ASSERT_EQ(rows.rows[in_use], *e) << "row " << in_use + 1;
    }
    for (int r = in_use; r < kPageSize; ++r) EXPECT_EQ(rows.rows[r], "") << "row " << r + 1;
    // A full page whenever the list has one.
    EXPECT_EQ(in_use, std::min<int>(kPageSize, static_cast<int>(list.size())));
  }

  TestContext t;
  Context& ctx = t.ctx;
  TwoFiles source{ctx.QVHIST, QVH::QVHITM, ctx.QVCLOSE, QVC::QVCITM};
  Rows rows{ctx.QVH, ctx.QVC, source};
  TablePage page{source, t.engine, rows};
  std::vector<std::string> list;  // B2's entries, then its closed periods
};

TEST_P(TwoFilesTest, EveryKeyShowsConsecutiveEntriesOfBothFiles) {
  ASSERT_NO_FATAL_FAILURE(build(GetParam().history, GetParam().closings));
  const int n = static_cast<int>(list.size());
  const std::string first = n > 0 ? list.front() : "", last = n > 0 ? list.back() : "";
  auto last_shown = [&] {
    const auto r = std::find_if(rows.rows.rbegin(), rows.rows.rend(), [](const std::string& s) { return !s.empty(); });
    return r == rows.rows.rend() ? std::string() : *r;
  };
  auto each = [&](int times, const char* what, auto move) {
    for (int i = 0; i < times; ++i) {
      page.start_cycle();
      move();
      ASSERT_NO_FATAL_FAILURE(expect_consecutive(std::string(what) + " " + std::to_string(i + 1)));
    }
  };
  auto down = [&] {
    page.set_bar_row(std::max(page.rows_in_use(), 1));
    page.line_down();
  };
  auto up = [&] {
    page.set_bar_row(1);
    page.line_up();
  };
  page.open_first();
  ASSERT_NO_FATAL_FAILURE(expect_consecutive("opened"));
  EXPECT_EQ(rows.rows[0], first);
  // Down on the last row and Up on the first, a line at a time across the
  // whole list and back, then the page keys.
  each(n + 2, "Down", down);
  EXPECT_EQ(last_shown(), last);
  each(n + 2, "Up", up);
  EXPECT_EQ(rows.rows[0], first);
  each(n / kPageSize + 2, "PgDn", [&] { page.page_down(); });
  EXPECT_EQ(last_shown(), last);
  each(n / kPageSize + 2, "PgUp", [&] { page.page_up(); });
  EXPECT_EQ(rows.rows[0], first);
  each(1, "Ctrl+PgDn", [&] { page.last_page(); });
  EXPECT_EQ(last_shown(), last);
  each(3, "Up", up);
  each(2, "PgUp", [&] { page.page_up(); });
  each(1, "Ctrl+PgUp", [&] { page.first_page(); });
  EXPECT_EQ(rows.rows[0], first);
  each(1, "PgDn", [&] { page.page_down(); });
  if (n > kPageSize) {
    EXPECT_EQ(rows.rows[0], list[std::min(kPageSize, n - kPageSize)]);
  }
  // The record under each row, read as a key of the table's own reads it.
  for (int bar = 1; bar <= page.rows_in_use(); ++bar) {
    page.start_cycle();
    page.set_bar_row(bar);
    page.read_bar_record();
    ASSERT_EQ(source.error_code(), 0);
    const std::string read =
        source.part() == 0 ? "h" + std::to_string(ctx.QVH.NTRY) : "c" + std::to_string(ctx.QVC.RUN);
    EXPECT_EQ(read, rows.rows[bar - 1]) << "bar row " << bar;
    page.back_to_last_row();
  }
  each(2, "Down", down);
}

INSTANTIATE_TEST_SUITE_P(Parts, TwoFilesTest,
                         ::testing::Values(Parts{0, 0}, Parts{0, 5}, Parts{5, 0}, Parts{1, 1}, Parts{10, 10},
                                           Parts{17, 1}, Parts{1, 17}, Parts{18, 0}, Parts{0, 18}, Parts{18, 18},
                                           Parts{30, 25}, Parts{0, 40}, Parts{40, 0}, Parts{19, 19}));

}  // namespace
