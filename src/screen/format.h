#pragma once
/// Display formats: how numbers, dates and texts are written into a field of
/// a screen or a report, and how typed text is read back.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/date.h"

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
  bool decimal() const {
    return kind == FormatKind::dec12 || kind == FormatKind::dec13 || kind == FormatKind::dec14 ||
           kind == FormatKind::dec15;
  }
};

/// `Dec12` .. `Dec15` by width: 14 significant digits, then 2 decimals
/// rounded half away from zero; asterisks across the field when the integer
/// part does not fit; a trailing "-" for a negative value (also one that
/// rounds to 0.00), a blank otherwise. NaN and infinities show as
/// asterisks.
std::string format_decimal(double value, int width);
/// `Num4`: right-aligned in 4, zero as "0", a negative with its "-" in front
/// ("-12" as " -12"); asterisks when it does not fit.
std::string format_num4(long value);
/// `Date8`: " 1/05/90"; a day number whose year is not within 1801 to 2099
/// (0 among them) as "  /  /  ".
std::string format_date8(Date day);
/// `Text` (n): cut or padded with blanks to n.
std::string format_text(std::string_view text, int width);

/// The same four formats written in place into `out`, which has room for
/// the format's width (4 for `Num4`, 8 for `Date8`): what a report does for
/// every field of every line, without a string for each.
void write_decimal(double value, int width, char* out);
void write_num4(long value, char* out);
void write_date8(Date day, char* out);
void write_text(std::string_view text, int width, char* out);

/// A value rounded as the decimal formats round it (2 decimals, half away
/// from zero after 14 significant digits), as the nearest double. Report
/// totals hold this. A rounded zero is +0.0; NaN and infinities pass through.
double round2(double value);

/// Typed text back to a number; blank gives 0. Accepts blanks around,
/// digits with an optional "." and decimals (".5" and "5." too), an optional
/// exponent ("1e3", "1E-2"), and one sign either in front ("-3.5", "+3") or
/// behind as the decimal formats show it ("3.50-"). False when it is not a
/// number or too large or small for a double (the value is then 0).
bool parse_number(std::string_view text, double* value);
/// Typed text back to a day number; blank, or the empty date as `Date8`
/// shows it ("  /  /  "), gives 0. Accepts m/d/yy, mm/dd/yy and m/d/yyyy
/// (with "/", "-" or "." between, the same one twice; blanks around the parts
/// allowed), and the digit runs mmddyy and mmddyyyy. A two-digit year 00 to
/// 49 is 2000 to 2049 and 50 to 99 is 1950 to 1999, so every date from 1950
/// to 2049 reads back from its `Date8` form; other years need four digits.
/// False (and 0) for a day that does not exist or a year outside 1801 to 2099.
bool parse_date(std::string_view text, Date* day);
/// The locator's text-to-whole-number rule: cut at 32 characters and at the
/// first ".", trailing blanks dropped, capitals; a last "B", "H" or "O" makes
/// the rest base 2, 16 or 8; anything else outside the base's digits (a
/// leading blank or a "-" among them), or an empty text, gives 0. A number
/// too large for a long gives LONG_MAX.
long text_to_whole(std::string_view text);
