/*
 * Builds a box as separate text items: whole lines for the top, bottom and joined rows, and two
 * single side characters for every other row. Joins on the first or last row are ignored, because
 * only the rows between them are checked.
 */
#include "screen/double_box.h"

#include <string>

std::vector<TextItem> double_box(int rows, int cols, Attr attr, const std::vector<BoxJoin>& joins) {
  std::vector<TextItem> items;
  const int inner = cols - 2;
  items.push_back({1, 1, "╔" + repeat("═", inner) + "╗", attr});
  for (int row = 2; row < rows; ++row) {
    bool joined = false;
    for (const BoxJoin& j : joins) {
      if (j.row != row) continue;
      joined = true;
      if (j.kind == Join::double_line) {
        items.push_back({row, 1, "╠" + repeat("═", inner) + "╣", attr});
      } else {
        items.push_back({row, 1, "╟" + repeat("─", inner) + "╢", attr});
      }
    }
    if (!joined) {
      items.push_back({row, 1, "║", attr});
      items.push_back({row, cols, "║", attr});
    }
  }
  items.push_back({rows, 1, "╚" + repeat("═", inner) + "╝", attr});
  return items;
}
