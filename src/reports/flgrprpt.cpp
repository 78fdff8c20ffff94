#include "reports/reports.h"

// Not built yet: prints nothing.
void FLGRPRPT(Context& /*ctx*/) {}
