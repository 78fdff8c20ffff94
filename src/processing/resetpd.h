#pragma once
/// The period reset's run: zeroes every cost item's period quantity and
/// amount.

#include "context/context.h"

void RESETPD(Context& ctx);
