#pragma once
/// The cost item table (also the look-up of a cost item).

#include "frame/context.h"

void MASTABL(Context& ctx);
