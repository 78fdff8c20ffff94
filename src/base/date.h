#pragma once
/// Dates are day numbers: days since 28 December 1800, so that 1 January
/// 1801 is day 4. Day 0 is the empty date.

#include <cstdint>

using Date = std::int32_t;  ///< day number; 0 is the empty date

/// The day number of a calendar date (proleptic Gregorian). A date that
/// names no real day, or whose day number does not fit a `Date`, gives 0.
Date day_number(int year, int month, int day);
/// The calendar date of a day number; defined for every `Date`.
void civil_date(Date d, int* year, int* month, int* day);
/// True when year/month/day names a real day.
bool valid_date(int year, int month, int day);
