#pragma once
/// The single group window, in front of the single group report.

#include "context/context.h"

/// The single group window: asks which group to print (offering the one
/// printed last), looks it up in the group table when it is not on file, and
/// prints it.
void SGRPSEL(Context& ctx);
/// The same window, with `report` run on the group chosen (in REPORT_GROUP)
/// in place of printing it: SGRPSEL is this window with SGRPRPT.
void single_group_window(Context& ctx, void (*report)(Context&));
