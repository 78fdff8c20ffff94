#pragma once
/// The scrolling table's tests on the group table: a fixture that runs it on
/// the group file with a stand-in form, so that each test says exactly what
/// the form does, and reads the list rows and the bar back from the screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "context/context.h"
#include "support/test_context.h"
#include "tables_and_forms/grptabl.h"
#include "scrolling_table/scrolling_table.h"

/// `s` without its trailing blanks, as a row or a field shows it.
/// The description of the fixture's group number i: G01, G02 ...
inline std::string group_name(int i) {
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

inline void cancel(Context&) {}
inline auto add_group(std::string desc) {
  return [desc](Context& c) {
    c.QVG.DESC = desc;
    c.QVGROUP.add();
    if (c.QVGROUP.error_code() == 0) c.ACTION = action::none;
  };
}
inline auto rename_group(std::string desc) {
  return [desc](Context& c) {
    c.QVG.DESC = desc;
    c.QVGROUP.put();
    if (c.QVGROUP.error_code() == 0) c.ACTION = action::none;
  };
}
inline void erase_group(Context& c) {
  c.QVGROUP.erase();
  if (c.QVGROUP.error_code() == 0) c.ACTION = action::none;
}

/// The files open and the group table's window placed as the main menu's
/// "Group Items" places it, with groups G01, G02 ... (unit KG) to add.
class GroupWindowTest : public ::testing::Test {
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

  TestContext t;
  Context& ctx = t.ctx;
};

class GroupTableTest : public GroupWindowTest {
 protected:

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

  FakeForm form;
};
