#pragma once
/// The display seam: where the screen's cells go.
///
/// A display may show fewer rows than the screen has: a terminal of 24 rows
/// shows 24 of the 25. It then shows rows 2 to 25, so that the status line
/// stays in view, and rows 1 to 24 while the window in front reaches row 1;
/// the cursor is always in view. Every window but a screen that fills all
/// 25 rows fits in 24, so nothing of the window in front is hidden; a screen
/// that would fill them lays itself out for the rows the display has.

#include <algorithm>

#include "base/screen_buffer.h"

/// Where the screen goes. Abstract so tests can run without a terminal.
class Display {
 public:
  virtual ~Display() = default;
  /// Show the buffer and the cursor as they are now. `front` is the
  /// rectangle of the window in front (with none open, the status line's).
  virtual void present(const ScreenBuffer& buffer, const CursorState& cursor, const Area& front) = 0;
  /// The rows it shows: kScreenRows, or fewer (24) on a smaller terminal.
  virtual int rows() const { return kScreenRows; }
  /// The tone of a refusal.
  virtual void beep() = 0;
  /// The rectangle was just scrolled by n rows (n > 0: up), so that a
  /// terminal can move it instead of redrawing it. A hint only.
  virtual void scrolled(const Area& /*area*/, int /*n*/) {}
};

/// The first screen row that a display of `rows` rows shows: the bottom rows
/// of the screen, unless the window in front starts above them (then from
/// its top) or the cursor lies outside them.
inline int first_shown_row(int rows, const Area& front, const CursorState& cursor) {
  if (rows >= kScreenRows) return 1;
  int first = kScreenRows - rows + 1;
  if (front.row < first) first = std::max(front.row, 1);
  if (cursor.visible) {
    if (cursor.row < first) first = std::max(cursor.row, 1);
    if (cursor.row > first + rows - 1) first = std::min(cursor.row, kScreenRows) - rows + 1;
  }
  return first;
}
