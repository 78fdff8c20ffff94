#pragma once
/// Display formats: how numbers, dates and texts are written into a field of
/// a screen or a report, and how typed text is read back.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"

enum class FormatKind { none, num4, dec12, dec13, dec14, dec15, date8, text };

struct Format {
  FormatKind kind = FormatKind::none;
  int width = 0;

  static constexpr Format None() { return {FormatKind::none, 0}; }
  static constexpr Format Num4() { return {FormatKind::num4, 4}; }
  static constexpr Format Dec12() { return {FormatKind::dec12, 12}; }
  static constexpr Format Dec13() { return {FormatKind::dec13, 13}; }
  static constexpr Format Dec14() { return {FormatKind::dec14, 14}; }
  static constexpr Format Dec15() { return {FormatKind::dec15, 15}; }
  static constexpr Format Date8() { return {FormatKind::date8, 8}; }
  static constexpr Format Text(int n) { return {FormatKind::text, n}; }

  bool numeric() const { return kind != FormatKind::text && kind != FormatKind::none; }
};

/// `Dec12` .. `Dec15` by width: 14 significant digits, then 2 decimals
/// rounded half away from zero; asterisks across the field when the integer
/// part does not fit; a trailing "-" for a negative value (also one that
/// rounds to 0.00), a blank otherwise.
std::string format_decimal(double value, int width);
/// `Num4`: right-aligned in 4, zero as "0"; asterisks when it does not fit.
std::string format_num4(long value);
/// `Date8`: " 1/05/90"; a day number whose year is not within 1801 to 2099
/// (0 among them) as "  /  /  ".
std::string format_date8(Date day);
/// `Text` (n): cut or padded with blanks to n.
std::string format_text(std::string_view text, int width);

/// A value rounded as the decimal formats round it (2 decimals, half away
/// from zero after 14 significant digits). Report totals hold this.
double round2(double value);

/// Typed text back to a number; blank gives 0. False when it is not a number
/// (the value is then 0).
bool parse_number(std::string_view text, double* value);
/// Typed text back to a day number; blank gives 0. Accepts m/d/yy, m/d/yyyy
/// (also with "-" or "." between), and mmddyy / mmddyyyy. A two-digit year
/// is 19yy; see the implementation for the rule. False when it is no date.
bool parse_date(std::string_view text, Date* day);
/// The locator's text-to-whole-number rule: cut at 32 characters and at the
/// first ".", trailing blanks dropped, capitals; a last "B", "H" or "O" makes
/// the rest base 2, 16 or 8; anything else outside the base's digits, or an
/// empty text, gives 0.
long text_to_whole(std::string_view text);
