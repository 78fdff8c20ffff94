#include "reports/reports.h"

// Not built yet: prints nothing.
void TRNREFRPT(Context& /*ctx*/) {}
