#pragma once
/// The list rows as a table's page left them, one text a row ("" for a
/// blank row), for the page's tests: each says in `show` what a row of its
/// records reads as, and compares `rows` with what it expects.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "scrolling_table/table_page.h"

struct RecordedRows : PageRows {
  /// What the record now in the buffer shows as.
  virtual std::string text() const = 0;

  void show(int row) override {
    ASSERT_TRUE(row >= 1 && row <= kPageSize) << row;
    rows[row - 1] = text();
  }
  void blank(int first, int count) override {
    for (int r = first; r < first + count; ++r) rows[r - 1].clear();
  }
  void scroll(int n) override {
    if (n > 0) {
      std::rotate(rows.begin(), rows.begin() + 1, rows.end());
      rows.back().clear();
    } else {
      std::rotate(rows.rbegin(), rows.rbegin() + 1, rows.rend());
      rows.front().clear();
    }
  }

  std::array<std::string, kPageSize> rows;
};
