// Day numbers and calendar dates, proleptic Gregorian.
//
// The conversions count in 64 bits over 400-year eras, so every int32 day
// number has a calendar date, and a calendar date whose day number would not
// fit a Date is refused rather than wrapped.

#include "base/date.h"

#include <cstdint>
#include <limits>

namespace {

// Day 0 is 28 December 1800; 1 January 1970 is day 61730.
constexpr std::int64_t kDayOf1970 = 61730;

// Days from 1 March of year 0 to 1 January 1970.
constexpr std::int64_t kMarch0To1970 = 719468;

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(std::int64_t y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days from 1 January 1970 to y/m/d; m and d must name a real day.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;                              // [0, 399]
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;      // [0, 146096]
  return era * 146097 + doe - kMarch0To1970;
}

}  // namespace

bool valid_date(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

Date day_number(int year, int month, int day) {
  if (!valid_date(year, month, day)) return 0;
  const std::int64_t n = days_from_civil(year, month, day) + kDayOf1970;
  if (n < std::numeric_limits<Date>::min() || n > std::numeric_limits<Date>::max()) return 0;
  return static_cast<Date>(n);
}

void civil_date(Date d, int* year, int* month, int* day) {
  const std::int64_t z = static_cast<std::int64_t>(d) - kDayOf1970 + kMarch0To1970;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                   // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);            // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                                 // [0, 11], March = 0
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = m;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}
