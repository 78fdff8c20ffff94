#include "forms/updmast.h"

// Not built yet: the form returns at once, writing nothing.
void UPDMAST(Context& /*ctx*/) {}
