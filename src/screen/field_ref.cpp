/*
 * Moves values between variables and their displayed text. Going out, format_field makes a string
 * of blanks for write_field to fill; pairings of variable and format without a shortcut there
 * reach write_other_field, which hands numbers and dates to write_number as doubles. Coming back,
 * store_field parses through typed_number before it touches the variable, and to_whole fits the
 * result to a whole-number type. A reference holds only a pointer, so its variable must outlive
 * it.
 */
#include "screen/field_ref.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

void write_number(double value, const Format& format, char* out) {
  switch (format.kind) {
    case FormatKind::num4: {
      // Through a place of the format's own size, so that a narrower field
      // is cut, never overrun.
      char shown[4];
      // The clamp keeps lround within the range of long; a clamped value is still too long for
      // four places and shows as asterisks.
      write_num4(std::lround(std::clamp(value, -1e9, 1e9)), shown);
      write_text({shown, sizeof shown}, format.width, out);
      return;
    }
    case FormatKind::dec12:
    case FormatKind::dec13:
    case FormatKind::dec14:
    case FormatKind::dec15:
      write_decimal(value, format.width, out);
      return;
    case FormatKind::date8: {
      char shown[8];
      // A value clamped to either limit lies outside the days write_date8 shows, so it comes out
      // as a blank date.
      write_date8(static_cast<Date>(std::clamp(value, -1e9, 1e9)), shown);
      write_text({shown, sizeof shown}, format.width, out);
      return;
    }
    case FormatKind::text:
      write_text(std::to_string(std::lround(std::clamp(value, -1e9, 1e9))), format.width, out);
      return;
    case FormatKind::none:
      break;
  }
}

// A typed value into a whole-number variable: rounded and kept inside the
// variable's range, never left to an out-of-range conversion.
template <typename Int>
Int to_whole(double value) {
  if (!std::isfinite(value)) return 0;
  const double lo = static_cast<double>(std::numeric_limits<Int>::min());
  const double hi = static_cast<double>(std::numeric_limits<Int>::max());
  // For a 16-bit variable 2.5 becomes 3 and 40000 becomes 32767.
  return static_cast<Int>(std::clamp(std::round(value), lo, hi));
}

// The value of a typed text in a number or date format; false when it is
// none (blank reads as 0).
bool typed_number(const Format& format, std::string_view text, double* value) {
  // The format picks the parser, not the variable's type.
  if (format.kind == FormatKind::date8) {
    Date day = 0;
    const bool read = parse_date(text, &day);
    *value = day;
    return read;
  }
  return parse_number(text, value) && std::isfinite(*value);
}

}  // namespace

bool FieldRef::blank() const {
  return std::visit(
      [](auto v) {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return false;
        } else if constexpr (std::is_same_v<T, TextSpan>) {
          return all_blank(std::string_view(v.data, static_cast<std::size_t>(v.width)));
        } else {
          // Tests the stored value, not its display: 0.004 shows as 0.00 but is not blank.
          return *v == 0;
        }
      },
      value_);
}

void write_other_field(const FieldRef& ref, Format format, char* out) {
  if (format.kind == FormatKind::none || format.width <= 0) return;
  std::visit(
      [&](auto v) {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          std::fill_n(out, format.width, ' ');
        } else if constexpr (std::is_same_v<T, FieldRef::TextSpan>) {
          write_text(std::string_view(v.data, static_cast<std::size_t>(v.width)), format.width, out);
        } else {
          write_number(static_cast<double>(*v), format, out);
        }
      },
      ref.value());
}

std::string format_field(const FieldRef& ref, Format format) {
  // Must come before the string is sized, since a negative width would turn into a huge length.
  if (format.kind == FormatKind::none || format.width <= 0) return "";
  std::string out(static_cast<std::size_t>(format.width), ' ');
  write_field(ref, format, out.data());
  return out;
}

bool store_field(const FieldRef& ref, Format format, std::string_view text) {
  const bool figure = !std::holds_alternative<FieldRef::TextSpan>(ref.value()) &&
                      !std::holds_alternative<std::monostate>(ref.value());
  double value = 0;
  // Comes before the writable check, so a bad number is refused even for a read-only variable.
  if (figure && !typed_number(format, text, &value)) return false;
  if (!ref.writable()) return true;
  // A writable reference was made from a variable that is not const, so
  // writing through it is writing that variable.
  std::visit(
      [&](auto v) {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return;
        } else if constexpr (std::is_same_v<T, FieldRef::TextSpan>) {
          char* data = const_cast<char*>(v.data);
          const std::size_t n = std::min(text.size(), static_cast<std::size_t>(v.width));
          // Blanks first, so a shorter text leaves no old characters behind: "AB" over "WXYZ"
          // gives "AB" and two blanks. The text must therefore not be a view of this same
          // variable.
          std::fill_n(data, v.width, ' ');
          std::copy_n(text.begin(), n, data);
        } else {
          using Var = std::remove_const_t<std::remove_pointer_t<T>>;
          Var* var = const_cast<Var*>(v);
          if constexpr (std::is_same_v<Var, double>) {
            *var = value;
          } else {
            *var = to_whole<Var>(value);
          }
        }
      },
      ref.value());
  return true;
}
