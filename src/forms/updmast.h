#pragma once
/// UPDMAST: the cost item form. Adds, changes or deletes one cost item of
/// QVMASTER.DAT, called by the cost item table with ACTION 1, 2 or 3.

struct Context;

void UPDMAST(Context& ctx);
