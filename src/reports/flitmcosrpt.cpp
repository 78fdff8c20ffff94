#include "reports/reports.h"

// Not built yet: prints nothing.
void FLITMCOSRPT(Context& /*ctx*/) {}
