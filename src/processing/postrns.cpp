#include "processing/postrns.h"

// Not built yet: the menu item returns at once.
void POSTRNS(Context& /*ctx*/) {}
