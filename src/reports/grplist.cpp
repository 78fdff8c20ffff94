#include "reports/reports.h"

// Not built yet: prints nothing.
void GRPLIST(Context& /*ctx*/) {}
