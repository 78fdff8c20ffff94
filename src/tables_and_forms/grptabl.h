#pragma once
/// GRPTABL: the group table. The cost groups of QVGROUP.DAT in the order of
/// their description, 18 at a time; adds, changes and deletes them through
/// UPDGRPS. Called plainly from the main menu and, with ACTION = 4 and the
/// group wanted in the QVG buffer, as a look-up by the cost item form and
/// the single group selection. It has no locator.

#include "scrolling_table/scrolling_table.h"

struct Context;

void GRPTABL(Context& ctx);

/// The group table's values.
TableSpec group_table(Context& ctx);
