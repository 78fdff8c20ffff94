#pragma once
/// The period reset: asks, then zeroes every cost item's period totals.

#include "context/context.h"

void PDRESET(Context& ctx);
