#include "reports/reports.h"

// Not built yet: prints nothing.
void SGRPRPT(Context& /*ctx*/) {}
