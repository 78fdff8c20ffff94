#pragma once
/// MASTABL: the cost item table. The cost items of QVMASTER.DAT in the order
/// of their number, then their description, 18 at a time; adds, changes and
/// deletes them through UPDMAST. Called plainly from the main menu and, with
/// ACTION = 4 and the number and description to start from in the QVM
/// buffer, as a look-up by the transaction form. Its 7-character locator
/// goes into QVM:NUM; the description beside it is whatever the buffer holds
/// at that moment, so among items of the number typed it only decides which
/// of them comes first.

#include "scrolling_table/scrolling_table.h"

struct Context;

void MASTABL(Context& ctx);

/// The cost item table's values.
TableSpec cost_item_table(Context& ctx);
