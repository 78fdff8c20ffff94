#pragma once
/// UPDGRPS: the group form. Adds, changes or deletes one cost group of
/// QVGROUP.DAT, called by the group table with ACTION 1, 2 or 3. Cost items
/// name their group by its description and keep their own copy of its unit,
/// so the form touches no cost item.

#include "update_form/update_form.h"

struct Context;

void UPDGRPS(Context& ctx);

/// The group form's values.
FormSpec group_form(Context& ctx);
