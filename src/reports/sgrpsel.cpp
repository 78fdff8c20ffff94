#include "reports/reports.h"

// Not built yet: prints nothing.
void SGRPSEL(Context& /*ctx*/) {}
