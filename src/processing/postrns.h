#pragma once
/// Posting: adds the journal into the cost items' totals and clears it.

#include "context/context.h"

void POSTRNS(Context& ctx);
