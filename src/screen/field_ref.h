#pragma once
/// The variable behind a field, wherever a value is shown in a display
/// format: a window's entry and display-only fields, a table's columns, a
/// report's values. `format_field` writes the variable in a format, and
/// `store_field` reads an edited text back into it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/date.h"
#include "base/text.h"
#include "screen/format.h"

/// A reference to a text, a whole number, a date or a figure (or to
/// nothing: a field that shows blanks). Made from a variable it may also be
/// stored into; made from a const one (a report's record, a total) it is
/// only read. Never made from a temporary, which would be gone by the time
/// the field shows it.
class FieldRef {
 public:
  struct TextSpan {
    const char* data;
    int width;
  };
  using Value = std::variant<std::monostate, TextSpan, const std::int16_t*, const Date*, const double*>;

  FieldRef() = default;
  // Implicit on purpose: a field is written with its variable.
  template <std::size_t N>
  FieldRef(Text<N>& t) : value_(TextSpan{t.data(), static_cast<int>(N)}), writable_(true) {}  // NOLINT
  template <std::size_t N>
  FieldRef(const Text<N>& t) : value_(TextSpan{t.data(), static_cast<int>(N)}) {}  // NOLINT
  FieldRef(std::int16_t& v) : value_(&v), writable_(true) {}                       // NOLINT
  FieldRef(const std::int16_t& v) : value_(&v) {}                                  // NOLINT
  FieldRef(Date& v) : value_(&v), writable_(true) {}                               // NOLINT
  FieldRef(const Date& v) : value_(&v) {}                                          // NOLINT
  FieldRef(double& v) : value_(&v), writable_(true) {}                             // NOLINT
  FieldRef(const double& v) : value_(&v) {}                                        // NOLINT
  /// A text that is only read, such as a copy of a field's text.
  explicit FieldRef(TextSpan text) : value_(text) {}
  template <std::size_t N>
  FieldRef(const Text<N>&&) = delete;
  FieldRef(const std::int16_t&&) = delete;
  FieldRef(const Date&&) = delete;
  FieldRef(const double&&) = delete;

  const Value& value() const { return value_; }
  /// Made from a variable that is not const: store_field may write it.
  bool writable() const { return writable_; }
  /// A blank text, or a zero number or date; false for no variable.
  bool blank() const;

 private:
  Value value_;
  bool writable_ = false;
};

/// The reference to a window field's variable.
template <class T>
FieldRef bind(T& variable) {
  return FieldRef(variable);
}

/// The variable shown in the format: texts cut or padded, numbers and dates
/// by their formats (a number in a text format as its whole value); blanks
/// for no variable; "" for no format.
std::string format_field(const FieldRef& ref, Format format);
/// The same written in place: `format.width` characters into `out` (none
/// for no format). A report writes every field of every line through it, so
/// its common cases, a text in a text format, a figure in a decimal one and
/// a date as a date, are written here, and the others by
/// `write_other_field`.
void write_other_field(const FieldRef& ref, Format format, char* out);
inline void write_field(const FieldRef& ref, Format format, char* out) {
  if (const auto* figure = std::get_if<const double*>(&ref.value()); figure && format.decimal()) {
    write_decimal(**figure, format.width, out);
  } else if (const auto* text = std::get_if<FieldRef::TextSpan>(&ref.value()); text && format.kind == FormatKind::text) {
    write_text({text->data, static_cast<std::size_t>(text->width)}, format.width, out);
  } else if (const auto* day = std::get_if<const Date*>(&ref.value()); day && format.kind == FormatKind::date8 &&
                                                                     format.width == 8) {
    write_date8(**day, out);
  } else {
    write_other_field(ref, format, out);
  }
}

/// The text read back into the variable: texts as they are, numbers and
/// dates through their parsers (a blank text is 0). False, with the variable
/// untouched, for a text that is no number, or for a date no real day
/// (parse_number, parse_date). Nothing is stored through a reference that
/// is not writable.
bool store_field(const FieldRef& ref, Format format, std::string_view text);
