// Display formats (reading typed text back is in format_read.cpp).
//
// Decimal values are rounded on their decimal text, never on the binary
// double: the value is first written with 14 significant digits, and that
// text is rounded to 2 decimals half away from zero. So 1.005, whose nearest
// double lies just below 1.005, still shows as 1.01, and report totals (which
// hold round2 of every sum) add up to what the columns show.

#include "screen/format.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/date.h"
#include "base/text.h"

namespace {

constexpr std::string_view kBlankDate = "  /  /  ";
// 1 January 1801 and 31 December 2099: the days Date8 shows.
constexpr Date kFirstShownDay = 4;
constexpr Date kLastShownDay = 109211;

// The magnitude of a value rounded to hundredths, as decimal digits: the
// integer digits without leading zeros ("0" at least), then two decimals.
// The long way, for the values outside the records' range of figures.
struct Hundredths {
  bool negative = false;  // below zero, also when the magnitude rounded to 0.00
  // Room for the 309 integer digits of the largest double, a carry and the
  // two decimals.
  char buf[320];
  const char* digits = buf;  // integer digits then the two decimals
  std::size_t len = 0;

  std::size_t whole_len() const { return len - 2; }
  bool zero() const { return len == 3 && digits[0] == '0' && digits[1] == '0' && digits[2] == '0'; }
};

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPow10[] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull,
                                    100000000000000000ull};

// "00" to "99".
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The figures nearest_cents leaves: those from 0.001 to 10^14 are rounded in
// integers (rounded_cents), the others through to_chars (to_hundredths).
constexpr double kFastLow = 1e-3;
constexpr double kFastHigh = 1e14;

// The 14 significant digits of `a` (kFastLow <= a < kFastHigh) as a whole
// number q (10^13 <= q < 10^14) and its decimal exponent (a is about
// q * 10^(exp - 13)), as "%.13e" writes them: the exact binary value rounded
// to 14 digits, ties to even. a is m / 2^s exactly, so a * 10^k, its integer
// part and what remains are exact in 128 bits.
bool significant_whole(double a, std::uint64_t* digits, int* exp) {
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);  // a > 0: no sign bit
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int s = 1075 - biased;  // a = m / 2^s, 6 <= s <= 62 in the fast range
  // 10^e <= a < 10^(e+1): floor(binary exponent * log10(2)) is at most one
  // below it, and the digit count below corrects it.
  int e = ((biased - 1023) * 78913) >> 18;
  for (int tries = 0; tries < 3; ++tries) {
    const int k = 13 - e;
    if (k < 0 || k > 17) return false;
    const Wide x = static_cast<Wide>(m) * kPow10[k];  // a * 10^k * 2^s, below 2^113
    std::uint64_t q = static_cast<std::uint64_t>(x >> s);
    if (q < kPow10[13]) {
      --e;
      continue;
    }
    if (q >= kPow10[14]) {
      ++e;
      continue;
    }
    const Wide rest = x & ((Wide{1} << s) - 1);
    const Wide half = Wide{1} << (s - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q == kPow10[14]) {
      q = kPow10[13];
      ++e;
    }
    *digits = q;
    *exp = e;
    return true;
  }
  return false;
}

// 2^52. From 2^52 to 2^53 the doubles are the whole numbers, so a double x
// from 0 to 2^52 plus 2^52 is x rounded to a whole number, which stands in
// the low 52 bits of the sum; taking 2^52 away again is exact.
constexpr double kWholeShift = 4503599627370496.0;
constexpr std::uint64_t kLow52 = (std::uint64_t{1} << 52) - 1;
// Which needs each sum rounded to a double as it is made, not held wider.
static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0);

// The hundredths of nearly every figure are the whole number N nearest
// a * 100 (0 <= a), found as a double without rounding on the text: the 14
// significant digits differ from a by at most half their last place, at
// most 0.5e-13 * a, and a * 100 as a double differs from its exact value by
// less than 1.2e-16 * a * 100, so the 14 digits times 100 lie within
// 0.51e-13 * a * 100 of the double. When that double is nearer to N than
// 0.5 - 1e-13 * a * 100, they lie strictly between N - 0.5 and N + 0.5 and
// round to N whichever way a half goes. Only figures within about 10^-13 of
// their size of a half hundredth, and every one from 5 * 10^10 up, fail the
// test (so a * 100 is far below 2^52 whenever it passes), as do NaN and
// infinities; they are rounded on their digits. On success `shifted` is N + 2^52, which gives
// N both as bits and as a double. The test is two multiplications, three
// additions and a comparison, with no conversion between integers and
// doubles.
inline bool nearest_cents(double a, double* shifted) {
  const double scaled = a * 100;
  *shifted = scaled + kWholeShift;
  const double off = scaled - (*shifted - kWholeShift);
  return std::fabs(off) + scaled * 1e-13 < 0.5;
}

// The magnitude `a` (0 <= a) rounded to hundredths, half away from zero
// after 14 significant digits, as a whole number of hundredths; false
// outside the fast range. For the figures nearest_cents leaves.
bool rounded_cents(double a, std::uint64_t* cents) {
  // Below 0.001 the third decimal is 0, whatever the digits after it.
  if (a < kFastLow) {
    *cents = 0;
    return true;
  }
  std::uint64_t q = 0;
  int e = 0;
  if (a >= kFastHigh || !significant_whole(a, &q, &e)) return false;
  // The 14 digits end at the place 10^(e - 13): past the hundredths (e < 11)
  // they are cut there and rounded on the first digit cut off; otherwise
  // zeros follow them.
  if (e >= 11) {
    *cents = q * kPow10[e - 11];
  } else {
    const std::uint64_t unit = kPow10[11 - e];
    *cents = q / unit + (q % unit >= unit / 2 ? 1 : 0);
  }
  return true;
}

// The 14 significant digits of `a` (0 <= a, finite) and its decimal
// exponent, as "%.13e" writes them.
void significant_digits(double a, char digits[14], int* exp) {
  if (a == 0) {
    std::memset(digits, '0', 14);
    *exp = 0;
    return;
  }
  // "d.ddddddddddddde+xx"
  char sci[32];
  const auto r = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 13);
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, 13);
  int x = 0;  // |x| <= 324 for a finite double
  for (const char* p = sci + 17; p < r.ptr; ++p) x = x * 10 + (*p - '0');
  *exp = sci[16] == '-' ? -x : x;
}

// The long way, for any finite value.
void to_hundredths(double value, Hundredths* out) {
  char digits[14];
  int exp = 0;
  significant_digits(std::fabs(value), digits, &exp);

  // Place the decimal point: the digits up to the second decimal go to
  // `cents` (after one place kept for a carry), the third decimal decides
  // the rounding. Positions past the 14 digits are zeros.
  char* cents = out->buf + 1;
  std::size_t n = 0;
  char next = '0';
  if (exp >= 0) {
    n = static_cast<std::size_t>(exp) + 3;  // the integer digits and two decimals
    for (std::size_t i = 0; i < n; ++i) cents[i] = i < 14 ? digits[i] : '0';
    next = n < 14 ? digits[n] : '0';
  } else {
    // 0.000ddd...: -exp - 1 zeros between the point and the first digit.
    const std::size_t zeros = static_cast<std::size_t>(-exp - 1);
    auto fraction = [&](std::size_t i) { return i < zeros ? '0' : i - zeros < 14 ? digits[i - zeros] : '0'; };
    n = 3;
    cents[0] = '0';
    cents[1] = fraction(0);
    cents[2] = fraction(1);
    next = fraction(2);
  }
  if (next >= '5') {
    std::size_t i = n;
    while (i > 0 && cents[i - 1] == '9') cents[--i] = '0';
    if (i == 0) {
      --cents;
      cents[0] = '1';
      ++n;
    } else {
      ++cents[i - 1];
    }
  }
  std::size_t first = 0;
  while (first < n - 3 && cents[first] == '0') ++first;
  out->digits = cents + first;
  out->len = n - first;
  out->negative = std::signbit(value) && value != 0;
}

// A decimal field: the integer digits right-aligned before the point, the
// two decimals, the sign; asterisks across it when the digits do not fit.
void lay_out_decimal(std::string_view whole, const char decimals[2], bool negative, int width, char* out) {
  const std::size_t positions = width > 4 ? static_cast<std::size_t>(width - 4) : 0;
  if (whole.size() > positions) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  char* p = out + (positions - whole.size());
  std::memset(out, ' ', positions - whole.size());
  std::memcpy(p, whole.data(), whole.size());
  p += whole.size();
  *p++ = '.';
  *p++ = decimals[0];
  *p++ = decimals[1];
  *p = negative ? '-' : ' ';
}

// The same for a whole number of hundredths, written from the right.
inline void lay_out_cents(std::uint64_t cents, bool negative, int width, char* out) {
  const int positions = width > 4 ? width - 4 : 0;
  std::uint64_t whole = cents / 100;
  const auto decimals = static_cast<std::size_t>(cents - whole * 100);
  const bool fits = positions > 0 && (positions >= static_cast<int>(std::size(kPow10)) || whole < kPow10[positions]);
  if (!fits) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  // The decimal fields are 8 to 16 wide: two stores of eight blanks.
  if (width >= 8 && width <= 16) {
    std::memcpy(out, "        ", 8);
    std::memcpy(out + width - 8, "        ", 8);
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(width));
  }
  char* p = out + width;
  *--p = negative ? '-' : ' ';
  p -= 2;
  std::memcpy(p, kPairs + 2 * decimals, 2);
  *--p = '.';
  while (whole >= 100) {
    const std::uint64_t rest = whole / 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * (whole - rest * 100), 2);
    whole = rest;
  }
  if (whole >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * whole, 2);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
}

// What write_decimal leaves to the long way: no field or one of another
// width, NaN and infinities, and the figures that nearest_cents leaves. Out
// of line, so that the usual figure pays for none of it.
[[gnu::noinline]] void write_other_decimal(double value, int width, char* out) {
  if (width <= 0) return;
  if (!std::isfinite(value)) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  std::uint64_t cents = 0;
  if (rounded_cents(std::fabs(value), &cents)) {
    lay_out_cents(cents, value < 0, width, out);
    return;
  }
  Hundredths h;
  to_hundredths(value, &h);
  lay_out_decimal({h.digits, h.whole_len()}, h.digits + h.whole_len(), h.negative, width, out);
}

// The same for round2. Hundredths below 2^53 are exact doubles, and one
// division by 100 is rounded once, to the double nearest the decimal: what
// reading the text gives.
[[gnu::noinline]] double round2_other(double value) {
  if (!std::isfinite(value)) return value;
  std::uint64_t cents = 0;
  if (rounded_cents(std::fabs(value), &cents) && cents < (std::uint64_t{1} << 53)) {
    if (cents == 0) return 0.0;
    const double rounded = static_cast<double>(cents) / 100;
    return value < 0 ? -rounded : rounded;
  }
  Hundredths h;
  to_hundredths(value, &h);
  if (h.zero()) return 0.0;
  char text[sizeof h.buf + 1];
  std::memcpy(text, h.digits, h.whole_len());
  text[h.whole_len()] = '.';
  text[h.whole_len() + 1] = h.digits[h.len - 2];
  text[h.whole_len() + 2] = h.digits[h.len - 1];
  double rounded = 0;
  const auto r = std::from_chars(text, text + h.len + 1, rounded);
  if (r.ec != std::errc()) return value;
  return h.negative ? -rounded : rounded;
}

}  // namespace

// The fast path takes the widths of the decimal formats, whose blanks are
// two stores. A negative value is one below zero (NaN is not in the fast
// path), so -0.0 shows as 0.00 and a value that rounds to 0.00 keeps its
// sign.
void write_decimal(double value, int width, char* out) {
  double shifted = 0;
  if (nearest_cents(std::fabs(value), &shifted) && width >= 8 && width <= 16) {
    lay_out_cents(std::bit_cast<std::uint64_t>(shifted) & kLow52, value < 0, width, out);
    return;
  }
  write_other_decimal(value, width, out);
}

void write_num4(long value, char* out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  const auto n = static_cast<std::size_t>(r.ptr - buf);
  if (n > 4) {
    std::memcpy(out, "****", 4);
    return;
  }
  std::memset(out, ' ', 4 - n);
  std::memcpy(out + 4 - n, buf, n);
}

void write_date8(Date day, char* out) {
  if (day < kFirstShownDay || day > kLastShownDay) {
    std::memcpy(out, kBlankDate.data(), kBlankDate.size());
    return;
  }
  int y = 0, m = 0, d = 0;
  civil_date(day, &y, &m, &d);
  // " m/dd/yy"
  out[0] = m >= 10 ? '1' : ' ';
  out[1] = static_cast<char>('0' + (m >= 10 ? m - 10 : m));
  out[2] = '/';
  std::memcpy(out + 3, kPairs + 2 * d, 2);
  out[5] = '/';
  std::memcpy(out + 6, kPairs + 2 * (y % 100), 2);
}

// A report's texts fill their fields (the record's text is as wide as its
// format), and are a few to 25 characters: copied a word at a time, the last
// word overlapping the one before it, with no call for the copy and none for
// blanks that are not there.
void write_text(std::string_view text, int width, char* out) {
  if (width <= 0) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  const char* from = text.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(out + i, from + i, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(out, from, 2);
    std::memcpy(out + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    out[0] = from[0];
  }
  if (n < static_cast<std::size_t>(width)) std::memset(out + n, ' ', static_cast<std::size_t>(width) - n);
}

std::string format_decimal(double value, int width) {
  std::string out(static_cast<std::size_t>(std::max(width, 0)), ' ');
  write_decimal(value, width, out.data());
  return out;
}

std::string format_num4(long value) {
  std::string out(4, ' ');
  write_num4(value, out.data());
  return out;
}

std::string format_date8(Date day) {
  std::string out(8, ' ');
  write_date8(day, out.data());
  return out;
}

std::string format_text(std::string_view text, int width) {
  std::string out(static_cast<std::size_t>(std::max(width, 0)), ' ');
  write_text(text, width, out.data());
  return out;
}

double round2(double value) {
  double shifted = 0;
  if (nearest_cents(std::fabs(value), &shifted)) {
    // N / 100, rounded once; 0 - 0.0 is +0.0, so a rounded zero has no sign.
    const double rounded = (shifted - kWholeShift) / 100;
    return value < 0 ? 0.0 - rounded : rounded;
  }
  return round2_other(value);
}
