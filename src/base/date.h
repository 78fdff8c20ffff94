#pragma once
/// Dates are day numbers: days since 28 December 1800, so that 1 January
/// 1801 is day 4. Day 0 is the empty date.

#include <cstdint>
#include <string>
#include <string_view>

using Date = std::int32_t;  ///< day number; 0 is the empty date

/// The day number of a calendar date (proleptic Gregorian). A date that
/// names no real day, or whose day number does not fit a `Date`, gives 0.
Date day_number(int year, int month, int day);
/// The calendar date of a day number; defined for every `Date`.
void civil_date(Date d, int* year, int* month, int* day);
/// True when year/month/day names a real day.
bool valid_date(int year, int month, int day);

/// The ISO 8601 form of a day number, "2027-01-02"; "" for the empty date.
std::string iso_date(Date d);
/// "2027-01-02" (exactly that form) back to a day number; "" is the empty
/// date. False for any other text and for a day that does not exist.
bool parse_iso_date(std::string_view text, Date* d);
