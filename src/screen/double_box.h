#pragma once
/// The double-line box: the border that menus, tables, forms and the
/// screen's own boxes draw around themselves, written as drawing items.
///
/// A top line, side lines, joining lines across the box (a double line under
/// a title, a single line between groups of fields) and a bottom line, as
/// texts in the box colour. The cells between the side lines are not
/// touched, so painted areas and texts drawn before or after the box keep
/// their colours.

#include <vector>

#include "base/attr.h"
#include "screen/window.h"

enum class Join { double_line, single_line };

/// One line joining the side lines at a row of the box.
struct BoxJoin {
  int row;
  Join kind;
};

/// The box of `rows` by `cols` from row 1, column 1, in `attr`, with its
/// joining lines. Append the result to a WindowSpec's texts.
std::vector<TextItem> double_box(int rows, int cols, Attr attr, const std::vector<BoxJoin>& joins = {});
