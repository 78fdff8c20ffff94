#include "tables/mastabl.h"

// Not built yet: the menu item returns at once.
void MASTABL(Context& /*ctx*/) {}
