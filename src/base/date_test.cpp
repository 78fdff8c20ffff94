#include "base/date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "support/counted_calendar.h"

namespace {

TEST(DateTest, KnownDays) {
  struct Case {
    int y, m, d;
    Date day;
  };
  const Case cases[] = {
      {1800, 12, 28, 0},     {1801, 1, 1, 4},      {1900, 2, 28, 36221},
      {1900, 3, 1, 36222},  // 1900 is no leap year
      {1970, 1, 1, 61730},   {2000, 2, 29, 72746},  {2026, 12, 20, 82537},
      {2099, 12, 31, 109211},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_number(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    civil_date(c.day, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.day;
  }
}

// Walks day by day from 1 January 1801 to 31 December 2099, checking that
// every day number maps to the next calendar day and back.
TEST(DateTest, EveryDayOf1801To2099RoundTrips) {
  int y = 1801, m = 1, d = 1;
  for (Date day = 4; day <= 109211; ++day) {
    int cy = 0, cm = 0, cd = 0;
    civil_date(day, &cy, &cm, &cd);
    ASSERT_EQ(cy * 10000 + cm * 100 + cd, y * 10000 + m * 100 + d) << day;
    ASSERT_EQ(day_number(y, m, d), day);
    next_day(y, m, d);
  }
  EXPECT_EQ(y, 2100);
}

// The calendar date of every day in a stretch, against a calendar counted
// one day at a time from the date the stretch starts on.
void walk_days(int y, int m, int d, Date days) {
  const Date first = day_number(y, m, d);
  ASSERT_NE(first, 0) << y << "-" << m << "-" << d;
  for (Date i = 0; i < days; ++i) {
    int cy = 0, cm = 0, cd = 0;
    civil_date(first + i, &cy, &cm, &cd);
    ASSERT_TRUE(cy == y && cm == m && cd == d) << first + i << ": " << cy << "-" << cm << "-" << cd << ", not " << y
                                               << "-" << m << "-" << d;
    next_day(y, m, d);
  }
}

// Beyond the years a date is shown in: every day of two whole 400-year
// cycles of the calendar, and the first and the last days a Date holds.
TEST(DateTest, EveryDayOfLongStretchesIsItsCalendarDate) {
  walk_days(1601, 1, 1, day_number(2401, 1, 1) - day_number(1601, 1, 1));
  int y = 0, m = 0, d = 0;
  civil_date(std::numeric_limits<Date>::min(), &y, &m, &d);
  walk_days(y, m, d, 1'000'000);
  const Date near_last = std::numeric_limits<Date>::max() - 999'999;
  civil_date(near_last, &y, &m, &d);
  walk_days(y, m, d, 1'000'000);
}

// Any day number has a calendar date whose day number it is.
TEST(DateTest, RandomDaysRoundTrip) {
  std::mt19937 rng(20261220);
  for (int i = 0; i < 200'000; ++i) {
    const auto day = static_cast<Date>(rng());
    int y = 0, m = 0, d = 0;
    civil_date(day, &y, &m, &d);
    ASSERT_TRUE(valid_date(y, m, d)) << day;
    ASSERT_EQ(day_number(y, m, d), day) << y << "-" << m << "-" << d;
  }
}

TEST(DateTest, ValidDate) {
  EXPECT_TRUE(valid_date(2000, 2, 29));
  EXPECT_TRUE(valid_date(1996, 2, 29));
  EXPECT_FALSE(valid_date(1900, 2, 29));
  EXPECT_FALSE(valid_date(1990, 2, 30));
  EXPECT_FALSE(valid_date(1990, 4, 31));
  EXPECT_FALSE(valid_date(1990, 0, 1));
  EXPECT_FALSE(valid_date(1990, 13, 1));
  EXPECT_FALSE(valid_date(1990, 1, 0));
  EXPECT_EQ(day_number(1990, 2, 30), 0);
}

TEST(DateTest, ExtremesAreDefined) {
  const Date extremes[] = {std::numeric_limits<Date>::min(), -1, std::numeric_limits<Date>::max()};
  for (Date day : extremes) {
    int y = 0, m = 0, d = 0;
    civil_date(day, &y, &m, &d);
    EXPECT_TRUE(valid_date(y, m, d)) << day;
    EXPECT_EQ(day_number(y, m, d), day) << day;
  }
  // Years whose day numbers do not fit a Date are refused, not wrapped.
  EXPECT_EQ(day_number(std::numeric_limits<int>::max(), 12, 31), 0);
  EXPECT_EQ(day_number(std::numeric_limits<int>::min(), 1, 1), 0);
}

}  // namespace
