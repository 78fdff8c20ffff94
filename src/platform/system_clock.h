#pragma once
/// The clock of the running program.

#include "base/clock.h"

/// The system's local date.
class SystemClock : public Clock {
 public:
  std::int32_t today() override;
};
