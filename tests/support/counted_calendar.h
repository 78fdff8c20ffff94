#pragma once
/// A calendar counted one day at a time, to check day numbers and dates
/// against: it knows only what a valid date is, not how day numbers are
/// counted.

#include "base/date.h"

/// y/m/d moved on to the next day.
inline void next_day(int& y, int& m, int& d) {
  if (valid_date(y, m, d + 1)) {
    ++d;
  } else if (m < 12) {
    ++m, d = 1;
  } else {
    ++y, m = 1, d = 1;
  }
}
