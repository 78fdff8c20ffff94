#include "reports/reports.h"

// Not built yet: prints nothing.
void MASTLIST(Context& /*ctx*/) {}
