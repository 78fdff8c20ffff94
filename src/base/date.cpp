// Day numbers and calendar dates, proleptic Gregorian.
//
// The conversions count in 64 bits over 400-year eras, so every int32 day
// number has a calendar date, and a calendar date whose day number would not
// fit a Date is refused rather than wrapped.

#include "base/date.h"

#include <cstdint>
#include <limits>
#include <cstdio>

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

// Counted the other way without a division by a variable and without a
// branch (after C. Neri and L. Schneider, "Euclidean affine functions and
// their application to calendar algorithms", 2022): in a calendar whose
// years start on 1 March, so that the leap day ends the year, the days of
// 400 years (146097) give the century and the day in it, the days of 4 years
// the year and the day in it, and a straight line through the months (their
// lengths 31 30 31 30 31 31 ... repeat every five months as 153 days) the
// month and the day. Each division by a constant is exact as a
// multiplication and a shift over the ranges it is used on.
void civil_date(Date d, int* year, int* month, int* day) {
  // Days from 1 March of year -400 * kEras: counting from so far back makes
  // every Date positive, and whole 400-year cycles leave the calendar as it
  // is.
  constexpr std::int64_t kEras = 14700;
  const auto n = static_cast<std::uint64_t>(d - kDayOf1970 + kMarch0To1970 + 146097 * kEras);
  const std::uint64_t n1 = 4 * n + 3;
  const std::uint64_t century = n1 / 146097;
  const auto day_of_century = static_cast<std::uint32_t>(n1 % 146097 / 4);  // [0, 36524]
  // The year of the century is (4 * day_of_century + 3) / 1461, the high
  // half of a product by 2^32 / 1461; the low half holds what is left, from
  // which the day of the year comes.
  const std::uint64_t n2 = std::uint64_t{2939745} * (4 * day_of_century + 3);
  const auto year_of_century = static_cast<std::uint32_t>(n2 >> 32);           // [0, 99]
  const std::uint32_t day_of_year = static_cast<std::uint32_t>(n2) / 2939745 / 4;  // [0, 365], 1 March = 0
  const std::uint32_t n3 = 2141 * day_of_year + 197913;
  const std::uint32_t m = n3 >> 16;  // [3, 14]: March to the next February
  const bool january_or_february = day_of_year >= 306;
  *year = static_cast<int>(static_cast<std::int64_t>(100 * century + year_of_century) - 400 * kEras +
                           (january_or_february ? 1 : 0));
  *month = static_cast<int>(january_or_february ? m - 12 : m);
  *day = static_cast<int>((n3 & 0xffff) / 2141 + 1);
}

std::string iso_date(Date d) {
  if (d == 0) return "";
  int y = 0, m = 0, day = 0;
  civil_date(d, &y, &m, &day);
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, day);
  return out;
}

bool parse_iso_date(std::string_view text, Date* d) {
  *d = 0;
  if (text.empty()) return true;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < lengths[p]; ++i) {
      const char c = text[static_cast<std::size_t>(starts[p] + i)];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  if (!valid_date(parts[0], parts[1], parts[2])) return false;
  *d = day_number(parts[0], parts[1], parts[2]);
  return *d != 0;
}
