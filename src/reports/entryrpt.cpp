#include "reports/reports.h"

// Not built yet: prints nothing.
void ENTRYRPT(Context& /*ctx*/) {}
