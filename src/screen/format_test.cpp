#include "screen/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/date.h"
#include "support/counted_calendar.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormatTest, Writing) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"Dec12 12.5", format_decimal(12.5, 12), "      12.50 "},
      {"Dec12 -2.5", format_decimal(-2.5, 12), "       2.50-"},
      {"Dec12 -0.5", format_decimal(-0.5, 12), "       0.50-"},
      {"Dec12 1e8", format_decimal(1e8, 12), "************"},
      {"Dec12 -1e8", format_decimal(-1e8, 12), "************"},
      {"Dec12 largest", format_decimal(99999999.99, 12), "99999999.99 "},
      {"Dec12 rounds up out", format_decimal(99999999.995, 12), "************"},
      {"Dec12 rounds up in", format_decimal(9999999.995, 12), "10000000.00 "},
      {"Dec13 0", format_decimal(0, 13), "        0.00 "},
      {"Dec13 -0.0", format_decimal(-0.0, 13), "        0.00 "},
      {"Dec12 -0.001", format_decimal(-0.001, 12), "       0.00-"},
      {"Dec12 -0.005", format_decimal(-0.005, 12), "       0.01-"},
      {"Dec12 2.675", format_decimal(2.675, 12), "       2.68 "},
      {"Dec12 1.005", format_decimal(1.005, 12), "       1.01 "},
      {"Dec12 0.125", format_decimal(0.125, 12), "       0.13 "},
      {"Dec12 0.004999", format_decimal(0.004999, 12), "       0.00 "},
      {"Dec12 1e-300", format_decimal(1e-300, 12), "       0.00 "},
      {"Dec12 1234567.891", format_decimal(1234567.891, 12), " 1234567.89 "},
      {"Dec14 -12345.675", format_decimal(-12345.675, 14), "     12345.68-"},
      {"Dec15 max", format_decimal(99999999999.99, 15), "99999999999.99 "},
      {"Dec15 1e11", format_decimal(1e11, 15), "***************"},
      {"Dec12 inf", format_decimal(kInf, 12), "************"},
      {"Dec12 nan", format_decimal(kNaN, 12), "************"},
      {"Dec13 max double", format_decimal(std::numeric_limits<double>::max(), 13),
       "*************"},
      {"Num4 0", format_num4(0), "   0"},
      {"Num4 7", format_num4(7), "   7"},
      {"Num4 9999", format_num4(9999), "9999"},
      {"Num4 10000", format_num4(10000), "****"},
      {"Num4 -12", format_num4(-12), " -12"},
      {"Num4 -1000", format_num4(-1000), "****"},
      {"Num4 LONG_MIN", format_num4(LONG_MIN), "****"},
      {"Date8 5 Jan 1990", format_date8(day_number(1990, 1, 5)), " 1/05/90"},
      {"Date8 31 Dec 2026", format_date8(day_number(2026, 12, 31)), "12/31/26"},
      {"Date8 1 Jan 1801", format_date8(4), " 1/01/01"},
      {"Date8 31 Dec 2099", format_date8(day_number(2099, 12, 31)), "12/31/99"},
      {"Date8 empty", format_date8(0), "  /  /  "},
      {"Date8 31 Dec 1800", format_date8(3), "  /  /  "},
      {"Date8 1 Jan 2100", format_date8(day_number(2099, 12, 31) + 1), "  /  /  "},
      {"Date8 negative", format_date8(INT32_MIN), "  /  /  "},
      {"Date8 far future", format_date8(INT32_MAX), "  /  /  "},
      {"Text cut", format_text("ABCDEFGH", 5), "ABCDE"},
      {"Text padded", format_text("AB", 5), "AB   "},
      {"Text exact", format_text("ABCDE", 5), "ABCDE"},
      {"Text empty", format_text("", 3), "   "},
      {"Text width 0", format_text("AB", 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Every text length against every width, cut or padded, beside the field's
// neighbours that must stay as they were.
TEST(FormatTest, TextOfAnyLengthInAnyWidth) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t n = 0; n <= 40; ++n) {
    for (int width = 0; width <= 40; ++width) {
      const std::string text = letters.substr(0, n);
      std::string want = text.substr(0, static_cast<std::size_t>(width));
      want.resize(static_cast<std::size_t>(width), ' ');
      std::string out(static_cast<std::size_t>(width) + 2, '#');
      write_text(text, width, out.data() + 1);
      ASSERT_EQ(out, "#" + want + "#") << n << " in " << width;
    }
  }
}

TEST(FormatTest, Round2) {
  struct Case {
    double in, want;
  };
  const Case cases[] = {
      {0.005, 0.01},     {2.675, 2.68},       {-2.675, -2.68},         {1.005, 1.01},
      {0.0049, 0},       {-0.001, 0},         {12.344999, 12.34},      {99.995, 100},
      {0.1 + 0.2, 0.3},  {1e15 + 0.3, 1e15},  {123456789.125, 123456789.13},
  };
  for (const Case& c : cases) EXPECT_EQ(round2(c.in), c.want) << c.in;
  EXPECT_FALSE(std::signbit(round2(-0.001)));
  EXPECT_EQ(round2(0.00 + 0.005), 0.01);
  EXPECT_TRUE(std::isnan(round2(kNaN)));
  EXPECT_EQ(round2(-kInf), -kInf);
}

// A total that holds round2 after every addition shows the same figure as
// the sum of the shown figures of its parts.
TEST(FormatTest, RoundedTotalMatchesItsColumn) {
  double total = 0;
  for (int i = 0; i < 1000; ++i) total = round2(total + 0.1);
  EXPECT_EQ(format_decimal(total, 14), "       100.00 ");
  EXPECT_EQ(total, 100.0);
}

TEST(FormatTest, Reading) {
  struct NumberCase {
    const char* text;
    bool ok;
    double value;
  };
  const NumberCase numbers[] = {
      {"12", true, 12},        {"-3.5", true, -3.5},      {"3.5-", true, -3.5},
      {"  12.50 ", true, 12.5}, {".5", true, 0.5},        {"5.", true, 5},
      {"+7", true, 7},         {"1e3", true, 1000},       {"1E-2", true, 0.01},
      {"2.5e+1", true, 25},    {"", true, 0},             {"    ", true, 0},
      {"       2.50-", true, -2.5}, {"-0", true, 0},
      {"abc", false, 0},       {"1.2.3", false, 0},       {"-3.5-", false, 0},
      {"1 2", false, 0},       {".", false, 0},           {"-", false, 0},
      {"e5", false, 0},        {"1e", false, 0},          {"1e+", false, 0},
      {"1,5", false, 0},       {"inf", false, 0},         {"nan", false, 0},
      {"0x10", false, 0},      {"1e999", false, 0},       {"1e-999", false, 0},
      {"1e99999999999999999999", false, 0},               {"************", false, 0},
      {"- 3", false, 0},       {"3 -", false, 0},
  };
  for (const NumberCase& c : numbers) {
    double v = 99;
    EXPECT_EQ(parse_number(c.text, &v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }

  struct DateCase {
    const char* text;
    bool ok;
    Date day;
  };
  const Date jan5_1990 = day_number(1990, 1, 5);
  const DateCase dates[] = {
      {"", true, 0},
      {"   ", true, 0},
      {"  /  /  ", true, 0},
      {" 1/05/90", true, jan5_1990},
      {"1/5/90", true, jan5_1990},
      {"01/05/1990", true, jan5_1990},
      {"1-5-90", true, jan5_1990},
      {"1.5.1990", true, jan5_1990},
      {"010590", true, jan5_1990},
      {"01051990", true, jan5_1990},
      {" 1/ 5/90", true, jan5_1990},
      {"12/31/49", true, day_number(2049, 12, 31)},
      {"1/1/50", true, day_number(1950, 1, 1)},
      {"2/29/00", true, day_number(2000, 2, 29)},
      {"1/1/1801", true, 4},
      {"12/31/2099", true, day_number(2099, 12, 31)},
      {"2/30/90", false, 0},
      {"2/29/1900", false, 0},
      {"13/1/90", false, 0},
      {"0/1/90", false, 0},
      {"1/0/90", false, 0},
      {"12/31/1800", false, 0},
      {"1/1/2100", false, 0},
      {"1/5/990", false, 0},
      {"1/5/9", false, 0},
      {"123/5/90", false, 0},
      {"1/5-90", false, 0},
      {"1/5/90/", false, 0},
      {"1/5", false, 0},
      {"1//90", false, 0},
      {"0105990", false, 0},
      {"a/b/cc", false, 0},
      {" 1/  /90", false, 0},
  };
  for (const DateCase& c : dates) {
    Date d = 99;
    EXPECT_EQ(parse_date(c.text, &d), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(d, c.day) << '"' << c.text << '"';
  }

  struct WholeCase {
    std::string text;
    long value;
  };
  const WholeCase wholes[] = {
      {"101B", 5},
      {"FFH", 255},
      {"ffh", 255},
      {"17O", 15},
      {"17o", 15},
      {"12", 12},
      {"25", 25},
      {"12.7", 12},
      {"12  ", 12},
      {"12 .5", 12},
      {"1A", 0},
      {"", 0},
      {"   ", 0},
      {".5", 0},
      {"B", 0},
      {"H", 0},
      {"102B", 0},
      {"18O", 0},
      {"FGH", 0},
      {"1BH", 27},
      {" 12", 0},
      {"-12", 0},
      {"1 2", 0},
      // Only the first 32 characters count.
      {std::string(31, '0') + "5" + "ABCDEFGH", 5},
      {"7" + std::string(31, ' ') + "XYZ", 7},
      {std::string(40, '9'), LONG_MAX},
      {"FFFFFFFFFFFFFFFFFFFH", LONG_MAX},
      {"X" + std::string(40, '9'), 0},
  };
  for (const WholeCase& c : wholes) EXPECT_EQ(text_to_whole(c.text), c.value) << '"' << c.text << '"';
}

// Every day Date8 can show reads back to itself: from its Date8 form within
// the two-digit-year window, and from its four-digit-year form always.
TEST(FormatTest, EveryDateReadsBack) {
  const Date first = day_number(1801, 1, 1);
  const Date last = day_number(2099, 12, 31);
  for (Date day = first; day <= last; ++day) {
    int y = 0, m = 0, d = 0;
    civil_date(day, &y, &m, &d);
    const std::string shown = format_date8(day);
    Date back = 0;
    if (y >= 1950 && y <= 2049) {
      ASSERT_TRUE(parse_date(shown, &back)) << shown;
      ASSERT_EQ(back, day) << shown;
    }
    const std::string four = shown.substr(0, 6) + std::to_string(y);
    ASSERT_TRUE(parse_date(four, &back)) << four;
    ASSERT_EQ(back, day) << four;
  }
}

// Date8 of every day from 1 January 1601 to 31 December 2400, against a
// calendar counted one day at a time and printf: " m/dd/yy" from 1801 to
// 2099, blanks before and after.
TEST(FormatTest, Date8MatchesACountedCalendar) {
  int y = 1601, m = 1, d = 1;
  const Date last = day_number(2400, 12, 31);
  for (Date day = day_number(y, m, d); day <= last; ++day) {
    char want[40];
    if (y >= 1801 && y <= 2099) {
      std::snprintf(want, sizeof want, "%2d/%02d/%02d", m, d, y % 100);
    } else {
      std::snprintf(want, sizeof want, "  /  /  ");
    }
    ASSERT_EQ(format_date8(day), want) << day;
    next_day(y, m, d);
  }
}

// The decimal formats as first written, through printf's "%.13e": the
// reference the formats must match byte for byte.
bool reference_hundredths(double value, bool* negative, std::string* whole, std::string* frac) {
  if (!std::isfinite(value)) return false;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.13e", std::fabs(value));
  const char* e = std::strchr(buf, 'e');
  std::string digits = buf[0] + std::string(buf + 2, 13);
  const long exp = std::strtol(e + 1, nullptr, 10);
  std::string cents;
  char next = '0';
  if (exp >= 0) {
    const std::size_t whole_len = static_cast<std::size_t>(exp) + 1;
    std::string padded = digits;
    if (padded.size() < whole_len + 3) padded.resize(whole_len + 3, '0');
    cents = padded.substr(0, whole_len + 2);
    next = padded[whole_len + 2];
  } else {
    std::string fraction = std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    cents = "0" + fraction.substr(0, 2);
    next = fraction[2];
  }
  if (next >= '5') {
    std::size_t i = cents.size();
    while (i > 0 && cents[i - 1] == '9') cents[--i] = '0';
    if (i == 0) cents.insert(cents.begin(), '1');
    else ++cents[i - 1];
  }
  const std::size_t first = std::min(cents.find_first_not_of('0'), cents.size() - 3);
  *whole = cents.substr(first, cents.size() - 2 - first);
  *frac = cents.substr(cents.size() - 2);
  *negative = std::signbit(value) && value != 0;
  return true;
}

std::string reference_decimal(double value, int width) {
  if (width <= 0) return {};
  const std::size_t positions = width > 4 ? static_cast<std::size_t>(width - 4) : 0;
  bool negative = false;
  std::string whole, frac;
  if (!reference_hundredths(value, &negative, &whole, &frac) || whole.size() > positions) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  return std::string(positions - whole.size(), ' ') + whole + "." + frac + (negative ? "-" : " ");
}

double reference_round2(double value) {
  bool negative = false;
  std::string whole, frac;
  if (!reference_hundredths(value, &negative, &whole, &frac)) return value;
  if (whole == "0" && frac == "00") return 0.0;
  const double rounded = std::strtod((whole + "." + frac).c_str(), nullptr);
  return negative ? -rounded : rounded;
}

// Values where decimal rounding goes wrong if it goes wrong anywhere: every
// magnitude a double has, the halves x.xx5 and their neighbours, tiny
// values, and the largest values each field holds, with their negatives.
std::vector<double> decimal_probes() {
  std::vector<double> v = {0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1e-300, 0.005, 0.0049999999999999,
                           std::numeric_limits<double>::max(), 1e15 + 0.5, 9007199254740993.0};
  std::mt19937_64 rng(20261220);
  auto around = [&](double x) {
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 2 * x + 1)}) v.push_back(y);
  };
  for (int i = 0; i < 4000; ++i) {
    // Any bit pattern: every exponent of the double range.
    const std::uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) v.push_back(x);
    // Figures as the records hold them: up to 16 digits, 0 to 4 decimals.
    const double mantissa = static_cast<double>(rng() % 10'000'000'000'000'000ull);
    v.push_back(mantissa / std::pow(10.0, static_cast<double>(rng() % 20)));
    // Halves: whole cents and a half, and the doubles on either side.
    const double cents = static_cast<double>(rng() % 100'000'000'000'000ull);
    around((cents + 0.5) / 100);
    around(static_cast<double>(rng() % 100'000) + 0.005);
    // Exact ties at the 14th significant digit, which round to even.
    v.push_back(static_cast<double>(10'000'000'000'000ull + rng() % 90'000'000'000'000ull) + 0.5);
    v.push_back(static_cast<double>(1'000'000'000'000ull + rng() % 9'000'000'000'000ull) + 0.25 * (1 + 2 * (rng() % 2)));
    v.push_back(static_cast<double>(100'000'000'000ull + rng() % 900'000'000'000ull) + 0.125 * (1 + 2 * (rng() % 4)));
  }
  // Whole hundredths and the doubles up to 40 units of the last place on
  // either side, across the edge of what counts as a whole hundredth: the
  // usual figure and its shown value must not depend on how it is found.
  for (int i = 0; i < 500; ++i) {
    const double exact = static_cast<double>(rng() % 10'000'000'000'000ull) / std::pow(10.0, 2 + rng() % 3);
    double below = exact, above = exact;
    for (int k = 0; k < 40; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, kInf);
      v.push_back(below);
      v.push_back(above);
    }
    v.push_back(exact);
  }
  // Unit costs: quotients of amounts and quantities, with every decimal.
  for (int i = 0; i < 20000; ++i) {
    const double amount = static_cast<double>(rng() % 100'000'000) / 100;
    const double quantity = static_cast<double>(1 + rng() % 100'000) / 100;
    v.push_back(amount / quantity);
  }
  // Figures near a half hundredth, from a few hundred to a thousand units
  // of their last binary place away from it on either side: where the
  // nearest hundredth stops being the answer without the digits.
  for (int i = 0; i < 300; ++i) {
    const double half = (static_cast<double>(rng() % 10'000'000'000ull) + 0.5) / std::pow(10.0, 2 + rng() % 6);
    double below = half, above = half;
    for (int k = 1; k <= 1000; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, kInf);
      if (k % 25 == 0 || k < 5) {
        v.push_back(below);
        v.push_back(above);
      }
    }
  }
  // Running totals of amounts with two decimals, as a report adds them.
  double total = 0;
  for (int i = 0; i < 5000; ++i) {
    total += static_cast<double>(static_cast<std::int64_t>(rng() % 2'000'000) - 1'000'000) / 100;
    v.push_back(total);
  }
  // The top of the figures kept in whole numbers: 10^12 and the hundredths
  // below it.
  for (double x : {1e12, 1e12 - 0.01, 1e12 - 0.005, 999999999999.995, 1e12 + 0.01}) around(x);
  v.push_back(kInf);
  v.push_back(kNaN);
  // Powers of ten and their neighbours, where the digit count changes.
  for (int e = -5; e <= 16; ++e) around(std::pow(10.0, e));
  for (int w = 5; w <= 15; ++w) {
    const double limit = std::pow(10.0, w - 4);
    for (double x : {limit, limit - 0.005, limit - 0.01, limit - 0.0051, limit - 0.0049}) around(x);
  }
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

TEST(FormatTest, DecimalsMatchThePrintfReferenceByteForByte) {
  for (double x : decimal_probes()) {
    for (int width : {1, 4, 5, 12, 13, 14, 15}) {
      ASSERT_EQ(format_decimal(x, width), reference_decimal(x, width)) << std::hexfloat << x << " width " << width;
    }
    const double got = round2(x), want = reference_round2(x);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << std::hexfloat << x << ": " << got << " != " << want;
  }
}

// What the decimal formats show reads back to the rounded value.
TEST(FormatTest, DecimalDisplayReadsBack) {
  const double values[] = {0, 12.5, -2.5, -0.5, 2.675, -1234567.891, 99999999.99, 0.01};
  for (double v : values) {
    double back = 99;
    const std::string shown = format_decimal(v, 12);
    ASSERT_TRUE(parse_number(shown, &back)) << shown;
    EXPECT_EQ(back, round2(v)) << shown;
  }
}

}  // namespace
