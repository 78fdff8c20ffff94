#include "processing/pdreset.h"

// Not built yet: the menu item returns at once.
void PDRESET(Context& /*ctx*/) {}
