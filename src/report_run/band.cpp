/*
 * Builds a band once as a byte string with blanks where its fields go, and afterwards only drops
 * current values into those places. The constructor adds a slot to the layout and a capture entry
 * to the band for each field, in the same order, and that order is all that ties the two together.
 * `capture` packs the values end to end without padding or offsets, and `write` walks the same
 * buffer slot by slot, so a change to the order or size on one side must be made on the other.
 * `fill` does both steps at once into the band's own buffer.
 */
#include "report_run/band.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <variant>

namespace {

// A layout that does not fit its own lines is a fault of the program, found
// the first time the report is made (every report is made by its tests).
[[noreturn]] void bad_layout(const char* why, int col) {
  std::fprintf(stderr, "report layout: %s at column %d\n", why, col);
  std::abort();
}

// A report prints every value in the format of its own kind.
bool source_fits(const BandItem& item) {
  const FieldRef::Value& v = item.source.value();
  switch (item.format.kind) {
    case FormatKind::text:
      return std::holds_alternative<FieldRef::TextSpan>(v);
    case FormatKind::num4:
      return std::holds_alternative<const std::int16_t*>(v);
    case FormatKind::date8:
      // A page date item carries an empty source, so its flag has to stand in for the pointer.
      return std::holds_alternative<const Date*>(v) || item.page_date;
    case FormatKind::dec12:
    case FormatKind::dec13:
    case FormatKind::dec14:
    case FormatKind::dec15:
      return std::holds_alternative<const double*>(v);
    case FormatKind::none:
      return false;
  }
  return false;
}

// Where a field's value is, and its kind and size as captured.
struct Source {
  // Null for the page date, which has no lasting address; `capture` puts its own argument there
  // instead.
  const void* address;
  BandLayout::Value value;
  std::uint16_t size;
};

Source source_of(const BandItem& item) {
  if (item.page_date) return {nullptr, BandLayout::Value::date, sizeof(Date)};
  return std::visit(
      [](auto v) -> Source {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, FieldRef::TextSpan>) {
          return {v.data, BandLayout::Value::text, static_cast<std::uint16_t>(v.width)};
        } else if constexpr (std::is_same_v<T, const std::int16_t*>) {
          return {v, BandLayout::Value::number, sizeof(std::int16_t)};
        } else if constexpr (std::is_same_v<T, const Date*>) {
          return {v, BandLayout::Value::date, sizeof(Date)};
        } else if constexpr (std::is_same_v<T, const double*>) {
          return {v, BandLayout::Value::figure, sizeof(double)};
        } else {
          return {nullptr, BandLayout::Value::none, 0};
        }
      },
      item.source.value());
}

// The captured value as a reference a format writes from; `scratch` holds a
// number, which in the capture need not be aligned.
template <class T>
FieldRef captured(const char* at, T* scratch) {
  std::memcpy(scratch, at, sizeof(T));
  // The reference returned points into `scratch`, so the caller's variable must live until the
  // field is written.
  const T& value = *scratch;
  return FieldRef(value);
}

}  // namespace

void BandLayout::write(const char* values, char* out) const {
  // The whole template is copied first, so nothing of an earlier fill stays in `out`.
  std::memcpy(out, bytes_.data(), bytes_.size());
  for (const Slot& s : slots_) {
    char* at = out + s.offset;
    switch (s.how) {
      case How::decimal: {
        double v;
        std::memcpy(&v, values, sizeof v);
        write_decimal(v, s.format.width, at);
        break;
      }
      case How::text:
        write_text({values, s.size}, s.format.width, at);
        break;
      case How::date8: {
        Date v;
        std::memcpy(&v, values, sizeof v);
        write_date8(v, at);
        break;
      }
      case How::other:
        write_other(s, values, at);
        break;
    }
    // Moves on whichever case ran. A text of width 20, a number and a figure lie at 0, 20 and 22,
    // 30 bytes in all; the figure at 22 is why values are copied out and not read in place.
    values += s.size;
  }
}

void BandLayout::write_other(const Slot& s, const char* values, char* out) {
  switch (s.value) {
    case Value::text:
      write_field(FieldRef(FieldRef::TextSpan{values, s.size}), s.format, out);
      break;
    case Value::number: {
      std::int16_t v;
      write_field(captured(values, &v), s.format, out);
      break;
    }
    case Value::date: {
      Date v;
      write_field(captured(values, &v), s.format, out);
      break;
    }
    case Value::figure: {
      double v;
      write_field(captured(values, &v), s.format, out);
      break;
    }
    case Value::none:
      write_field(FieldRef(), s.format, out);
      break;
  }
}

BandLayout::How BandLayout::how_of(Value value, Format format) {
  if (value == Value::figure && format.decimal()) return How::decimal;
  if (value == Value::text && format.kind == FormatKind::text) return How::text;
  // `write_date8` is given no width, so a date format of another width goes the general way.
  if (value == Value::date && format.kind == FormatKind::date8 && format.width == 8) return How::date8;
  return How::other;
}

// With no lines neither loop runs, and only the closing CR is left.
Band::Band() : Band(std::vector<Line>{}) {}

Band::Band(std::vector<Line> lines) {
  auto layout = std::make_shared<BandLayout>();
  std::string& bytes = layout->bytes_;
  layout->lines_ = static_cast<int>(lines.size());
  std::size_t i = 0;
  // Two blank lines and then "abc" give LF LF CR, abc, LF CR, CR: three LFs for three lines.
  while (i < lines.size() && lines[i].length == 0) {
    bytes += '\n';
    ++i;
  }
  if (i > 0) bytes += '\r';
  while (i < lines.size()) {
    const Line& l = lines[i++];
    if (l.length > 80) bad_layout("line longer than 80", l.length);
    const std::size_t start = bytes.size();
    bytes.append(static_cast<std::size_t>(l.length), ' ');
    for (const BandItem& item : l.items) {
      const int width = item.format.kind == FormatKind::none ? static_cast<int>(item.text.size()) : item.format.width;
      // Columns count from 1: in a line of 40, a field of width 8 fits at column 33 (33 + 8 - 1 =
      // 40) but not at 34.
      if (item.col < 1 || item.col + width - 1 > l.length) bad_layout("item beyond the line's length", item.col);
      const std::size_t at = start + static_cast<std::size_t>(item.col - 1);
      if (item.format.kind == FormatKind::none) {
        // Replaces as many bytes as it puts in, so offsets already stored in slots stay right.
        bytes.replace(at, item.text.size(), item.text);
      } else {
        if (!source_fits(item)) bad_layout("field without a fitting source", item.col);
        const Source source = source_of(item);
        layout->slots_.push_back(
            {at, item.format, source.value, BandLayout::how_of(source.value, item.format), source.size});
        layout->captured_size_ += source.size;
        // Only the address is kept: what the source refers to must stay in place for as long as
        // the band is captured.
        captures_.push_back({source.address, source.size});
      }
    }
    bytes += '\n';
    while (i < lines.size() && lines[i].length == 0) {
      bytes += '\n';
      ++i;
    }
    bytes += '\r';
  }
  bytes += '\r';
  filled_ = bytes;
  layout_ = std::move(layout);
}

void Band::capture(Date page_date, char* out) const {
  for (const Capture& c : captures_) {
    const void* from = c.from ? c.from : &page_date;
    // The numbers by their own sizes: a copy each of a fixed size.
    switch (c.size) {
      case 8: std::memcpy(out, from, 8); break;
      case 4: std::memcpy(out, from, 4); break;
      case 2: std::memcpy(out, from, 2); break;
      // Texts of other widths; one of 8, 4 or 2 bytes takes a case above with the same result.
      default: std::memcpy(out, from, c.size); break;
    }
    out += c.size;
  }
}

const std::string& Band::fill(Date page_date) {
  std::string values(layout_->captured_size(), '\0');
  capture(page_date, values.data());
  layout_->write(values.data(), filled_.data());
  // Overwrites the string an earlier call returned by reference.
  return filled_;
}
