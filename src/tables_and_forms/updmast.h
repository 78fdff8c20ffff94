#pragma once
/// UPDMAST: the cost item form. Adds, changes or deletes one cost item of
/// QVMASTER.DAT, called by the cost item table with ACTION 1, 2 or 3.
///
/// The item's group is never typed: the form's group field opens the group
/// table as a look-up, and the item's unit is always the unit of the group
/// record in the group buffer, so after a look-up that of the group picked.
/// Editing reaches the totals only through the group field, and backing out
/// of the period quantity opens the group table again, so no item is written
/// without a look-up in the form's run. Number and description together are
/// the item's unique key: two items may share a number.

#include "update_form/update_form.h"

struct Context;

void UPDMAST(Context& ctx);

/// The cost item form's values.
FormSpec cost_item_form(Context& ctx);
