#pragma once
/// The transaction table.

#include "frame/context.h"

void TRANTABL(Context& ctx);
