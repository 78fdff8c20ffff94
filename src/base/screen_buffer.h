#pragma once
/// The cells of the 25 by 80 text screen, the cursor and a rectangle of the
/// screen: what the screen draws into and what a display shows.
///
/// Rows and columns are counted from 1.

#include <array>
#include <cstdint>

#include "base/attr.h"

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  std::uint8_t ch = ' ';  ///< code page 437
  Attr attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenBuffer {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  Cell& at(int row, int col) { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  const Cell& at(int row, int col) const { return cells[(row - 1) * kScreenCols + (col - 1)]; }
};

struct CursorState {
  bool visible = false;
  int row = 1, col = 1;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

/// A rectangle of the screen (also the "current area": the field or menu
/// item last edited, or the area last blanked).
struct Area {
  int row = 1, col = 1, rows = 1, cols = 1;
};
