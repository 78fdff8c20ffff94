#include "tables/trantabl.h"

// Not built yet: the menu item returns at once.
void TRANTABL(Context& /*ctx*/) {}
