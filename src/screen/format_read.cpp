// Typed text read back into values: numbers, dates and the whole numbers
// of a locator. The display formats themselves are written in format.cpp.

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <string_view>

#include "base/date.h"
#include "base/text.h"
#include "screen/format.h"

namespace {

// Two-digit years below this are 20yy, the others 19yy.
constexpr int kCenturyPivot = 50;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view t) {
  for (char c : t) {
    if (!is_digit(c)) return false;
  }
  return !t.empty();
}

// The value of a run of at most 4 decimal digits.
int small_number(std::string_view t) {
  int n = 0;
  for (char c : t) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

bool parse_number(std::string_view text, double* value) {
  *value = 0;
  std::string_view t = trim_blanks(text);
  if (t.empty()) return true;

  // One sign: in front as typed, or behind as the decimal formats show it.
  bool negative = false;
  if (t.front() == '-' || t.front() == '+') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  } else if (t.back() == '-') {
    negative = true;
    t.remove_suffix(1);
  }

  // digits [ "." digits ] [ ("e" | "E") [sign] digits ], with at least one
  // digit before the exponent. Checked here so that nothing else (blanks
  // inside, "inf", "nan", hexadecimal) reaches the conversion.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != t.size()) return false;

  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // Out of range (1e999, 1e-999) is no number a field can hold.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  *value = v == 0 ? 0.0 : (negative ? -v : v);
  return true;
}

bool parse_date(std::string_view text, Date* day) {
  *day = 0;
  const std::string_view t = trim_blanks(text);
  // Blank, or the empty date as Date8 shows it.
  if (t.find_first_not_of(" /") == std::string_view::npos) return true;

  std::string_view parts[3];
  if (all_digits(t)) {
    if (t.size() != 6 && t.size() != 8) return false;
    parts[0] = t.substr(0, 2);
    parts[1] = t.substr(2, 2);
    parts[2] = t.substr(4);
  } else {
    const std::size_t s1 = t.find_first_of("/-.");
    if (s1 == std::string_view::npos) return false;
    const char sep = t[s1];
    const std::size_t s2 = t.find(sep, s1 + 1);
    if (s2 == std::string_view::npos) return false;
    parts[0] = trim_blanks(t.substr(0, s1));
    parts[1] = trim_blanks(t.substr(s1 + 1, s2 - s1 - 1));
    parts[2] = trim_blanks(t.substr(s2 + 1));
    // A third separator, or a different one, fails the digit check below.
  }
  for (std::string_view p : parts) {
    if (!all_digits(p)) return false;
  }
  if (parts[0].size() > 2 || parts[1].size() > 2) return false;
  if (parts[2].size() != 2 && parts[2].size() != 4) return false;

  const int month = small_number(parts[0]);
  const int dom = small_number(parts[1]);
  int year = small_number(parts[2]);
  if (parts[2].size() == 2) year += year < kCenturyPivot ? 2000 : 1900;
  if (year < 1801 || year > 2099 || !valid_date(year, month, dom)) return false;
  *day = day_number(year, month, dom);
  return true;
}

long text_to_whole(std::string_view text) {
  std::string_view t = text.substr(0, 32);
  t = trim_right(t.substr(0, t.find('.')));
  if (t.empty()) return 0;

  int base = 10;
  switch (to_upper(t.back())) {
    case 'B': base = 2; break;
    case 'H': base = 16; break;
    case 'O': base = 8; break;
    default: break;
  }
  if (base != 10) t.remove_suffix(1);
  if (t.empty()) return 0;

  long value = 0;
  for (char c : t) {
    c = to_upper(c);
    int digit = base;  // anything that is no digit of any base
    if (is_digit(c)) {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit >= base) return 0;
    // Too large to hold: the highest number, so a locator goes to the end.
    value = value > (LONG_MAX - digit) / base ? LONG_MAX : value * base + digit;
  }
  return value;
}
