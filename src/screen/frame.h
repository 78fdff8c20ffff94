#pragma once
/// Double-line window frames written as drawing items.
///
/// Menus, tables and forms draw their border as texts in the frame colour: a top
/// line, side lines, joining lines across the window (a double line under a
/// title, a single line between groups of fields) and a bottom line. The
/// cells between the side lines are not touched, so painted areas and texts
/// drawn before or after the frame keep their colours.

#include <vector>

#include "base/attr.h"
#include "screen/window.h"

enum class Join { double_line, single_line };

/// One line joining the side borders at a window row.
struct FrameJoin {
  int row;
  Join kind;
};

/// The frame of a window of `rows` by `cols`, in `attr`, with its joining
/// lines. Append the result to a WindowSpec's texts.
std::vector<TextItem> double_frame(int rows, int cols, Attr attr, const std::vector<FrameJoin>& joins = {});
