#pragma once
/// The clock of the running program.

#include <ctime>

#include "base/clock.h"

/// The system's local date and time of day.
///
/// A report dates its page before every record it reads, a million times
/// in a long run, so the date is worked out from the local time once and
/// kept with the span of seconds it holds for (local midnight to the next
/// local midnight); within that span `today` costs one read of the system
/// time. Outside it (the day is over, or the system time was set back) the
/// date is worked out again. The time zone is the one in force when that
/// is done.
class SystemClock : public Clock {
 public:
  /// `now` gives the system time (a test gives its own).
  explicit SystemClock(std::time_t (*now)() = nullptr) : now_(now) {}
  std::int32_t today() override;
  /// Worked out from the local time at each call (a run asks once).
  std::int32_t time_of_day() override;

 private:
  std::time_t (*now_)();
  std::int32_t day_ = 0;
  std::time_t from_ = 1;  ///< the day's first second; from_ > until_: no day yet
  std::time_t until_ = 0;  ///< the next day's first second
};
