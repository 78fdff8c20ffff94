#pragma once
/// Checks on what a window put on the screen, for the tests of the tables
/// and forms: whether a text shows anywhere, and the characters and colours
/// of chosen cells of a window, given where the window opened.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/attr.h"
#include "screen/screen.h"

/// True when some screen row holds `text`.
inline bool screen_shows(const Screen& screen, std::string_view text) {
  for (int r = 1; r <= kScreenRows; ++r) {
    if (screen.text(r, 1, kScreenCols).find(text) != std::string::npos) return true;
  }
  return false;
}

/// A cell of a window as it must look: window row and column (from 1), the
/// code page 437 character and the attribute.
struct CellLook {
  int row, col;
  std::uint8_t ch;
  Attr attr;
};

/// Each cell of the window whose row 1, column 1 is at screen row `top`,
/// column `left` looks as given.
inline void expect_cells(const Screen& screen, int top, int left, std::initializer_list<CellLook> cells) {
  for (const CellLook& c : cells) {
    const Cell& at = screen.at(top + c.row - 1, left + c.col - 1);
    EXPECT_EQ(at.ch, c.ch) << "window row " << c.row << ", column " << c.col;
    EXPECT_EQ(at.attr, c.attr) << "window row " << c.row << ", column " << c.col;
  }
}
