#pragma once
/// The single group window, in front of the single group report.

#include "context/context.h"

/// The single group window: asks which group to print (offering the one
/// printed last), looks it up in the group table when it is not on file, and
/// prints it.
void SGRPSEL(Context& ctx);
