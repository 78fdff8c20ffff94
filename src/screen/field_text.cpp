/*
 * Turns a bound variable into display text and stores typed text back into it. Both directions
 * visit the Binding's alternatives: field_text sends text to the text formatter and everything
 * else through number_text as a double, while store_field_text parses by format and then converts
 * to the variable's type. No state is kept between calls, and the bound variable must outlive each
 * call.
 */
#include "screen/field_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>
#include <type_traits>

namespace {

// Takes each numeric variable as a double, so one switch on the format serves whole numbers, dates
// and figures alike.
std::string number_text(double value, const Format& format) {
  switch (format.kind) {
    case FormatKind::num4:
      // The clamp keeps lround within a 32-bit long; larger values show as the limit, one thousand
      // million.
      return format_num4(std::lround(std::clamp(value, -1e9, 1e9)));
    case FormatKind::dec12:
    case FormatKind::dec13:
    case FormatKind::dec14:
    case FormatKind::dec15:
      return format_decimal(value, format.width);
    case FormatKind::date8:
      return format_date8(static_cast<Date>(std::clamp(value, -1e9, 1e9)));
    case FormatKind::text:
      return format_text(std::to_string(std::lround(std::clamp(value, -1e9, 1e9))), format.width);
    case FormatKind::none:
      break;
  }
  return "";
}

// A typed value into a whole-number variable: rounded and kept inside the
// variable's range, never left to an out-of-range conversion.
template <typename Int>
Int to_whole(double value) {
  // Must come before the clamp, which lets NaN through, and converting NaN to a whole number is
  // undefined.
  if (!std::isfinite(value)) return 0;
  const double lo = static_cast<double>(std::numeric_limits<Int>::min());
  const double hi = static_cast<double>(std::numeric_limits<Int>::max());
  // Typing 40000 into a 16-bit variable stores 32767, and -2.5 rounds away from zero to -3.
  return static_cast<Int>(std::clamp(std::round(value), lo, hi));
}

double typed_number(const Format& format, std::string_view text) {
  if (format.kind == FormatKind::date8) {
    Date day = 0;
    if (!parse_date(text, &day)) day = 0;
    return day;
  }
  double value = 0;
  // A failed parse and a value that is not finite both store 0, so unreadable input replaces the
  // old value instead of keeping it.
  if (!parse_number(text, &value) || !std::isfinite(value)) value = 0;
  return value;
}

}  // namespace

// With no variable the result is blanks of the format's width, which keeps columns aligned; with
// no format it is empty.
std::string field_text(const Binding& var, const Format& format) {
  if (format.kind == FormatKind::none || format.width <= 0) return "";
  return std::visit(
      [&](auto v) -> std::string {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::string(static_cast<std::size_t>(format.width), ' ');
        } else if constexpr (std::is_same_v<T, TextRef>) {
          return format_text(std::string_view(v.data, static_cast<std::size_t>(v.width)), format.width);
        } else {
          return number_text(static_cast<double>(*v), format);
        }
      },
      var);
}

// Writes through whatever variable is bound and does nothing when there is none.
void store_field_text(const Binding& var, const Format& format, std::string_view text) {
  std::visit(
      [&](auto v) {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return;
        } else if constexpr (std::is_same_v<T, TextRef>) {
          const std::size_t n = std::min(text.size(), static_cast<std::size_t>(v.width));
          // Pads with blanks up to the variable's width: "ab" in four characters becomes "ab  ".
          // The fill comes before the copy, so `text` must not point into the same variable.
          std::fill_n(v.data, v.width, ' ');
          std::copy_n(text.begin(), n, v.data);
        } else if constexpr (std::is_same_v<T, double*>) {
          *v = typed_number(format, text);
        } else {
          *v = to_whole<std::remove_pointer_t<T>>(typed_number(format, text));
        }
      },
      var);
}
