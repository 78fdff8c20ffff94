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
/// What FieldWriter leaves to the general way (a number in a format of
/// another kind, no variable, no format).
void write_other_field(const FieldRef& ref, Format format, char* out);

/// A field's variable in its format, with the way to write it chosen once:
/// a report's band writes each of its fields for every line it prints. The
/// common cases, a text in a text format, a figure in a decimal one and a
/// date as a date, are written straight from the variable, the others by
/// `write_other_field`.
class FieldWriter {
 public:
  FieldWriter(const FieldRef& ref, Format format) : ref_(ref), format_(format) {
    if (const auto* figure = std::get_if<const double*>(&ref.value()); figure && format.decimal()) {
      how_ = How::decimal;
      value_ = *figure;
    } else if (const auto* text = std::get_if<FieldRef::TextSpan>(&ref.value());
               text && format.kind == FormatKind::text) {
      how_ = How::text;
      value_ = text->data;
      text_width_ = static_cast<std::size_t>(text->width);
    } else if (const auto* day = std::get_if<const Date*>(&ref.value());
               day && format.kind == FormatKind::date8 && format.width == 8) {
      how_ = How::date8;
      value_ = *day;
    }
  }

  void write(char* out) const {
    switch (how_) {
      case How::decimal:
        write_decimal(*static_cast<const double*>(value_), format_.width, out);
        return;
      case How::text:
        write_text({static_cast<const char*>(value_), text_width_}, format_.width, out);
        return;
      case How::date8:
        write_date8(*static_cast<const Date*>(value_), out);
        return;
      case How::other:
        write_other_field(ref_, format_, out);
        return;
    }
  }

 private:
  enum class How : std::uint8_t { decimal, text, date8, other };
  FieldRef ref_;
  Format format_;
  How how_ = How::other;
  const void* value_ = nullptr;
  std::size_t text_width_ = 0;
};

/// `format_field` written in place: `format.width` characters into `out`
/// (none for no format).
inline void write_field(const FieldRef& ref, Format format, char* out) { FieldWriter(ref, format).write(out); }

/// The text read back into the variable: texts as they are, numbers and
/// dates through their parsers; a text that is no number or no date stores
/// 0. Nothing is stored through a reference that is not writable.
void store_field(const FieldRef& ref, Format format, std::string_view text);
