/*
 * Converts single record fields between their stored bytes and CSV text, with the field's type
 * choosing the form and its offset the place in the record. Both directions are switches over the
 * same types, so a new type needs a case in each. Reading works on local values and touches the
 * record only after the last check, which is what leaves a refused field unchanged. The checks
 * here concern only what the field can hold; rules such as required fields belong to the caller.
 */
#include "command_line/fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/cp437.h"
#include "base/date.h"
#include "base/text.h"
#include "screen/format.h"

namespace {

// `T` must be the type that the field's `type` stands for: the cast checks neither that nor the
// record's size.
template <class T>
T& at(void* record, const FieldDesc& f) {
  return *reinterpret_cast<T*>(static_cast<char*>(record) + f.offset);
}
template <class T>
const T& at(const void* record, const FieldDesc& f) {
  return *reinterpret_cast<const T*>(static_cast<const char*>(record) + f.offset);
}

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string field_text(const FieldDesc& field, const void* record) {
  switch (field.type) {
    case FieldType::text: {
      const std::string_view text =
          trim_right({static_cast<const char*>(record) + field.offset, field.width});
      return ascii(text) ? std::string(text) : cp437::to_utf8(text);
    }
    case FieldType::int16:
      return std::to_string(at<std::int16_t>(record, field));
    case FieldType::int32:
      return std::to_string(at<std::int32_t>(record, field));
    case FieldType::date:
      return iso_date(at<Date>(record, field));
    case FieldType::real: {
      // The shortest form of a double takes at most 24 characters, as in
      // "-1.7976931348623157e+308", so the conversion cannot run out of room.
      char out[32];
      const auto r = std::to_chars(out, out + sizeof out, at<double>(record, field));
      return std::string(out, r.ptr);
    }
  }
  return "";
}

bool read_field_text(const FieldDesc& field, std::string_view text, void* record, std::string* why) {
  switch (field.type) {
    case FieldType::text: {
      if (text.find_first_of("\r\n") != std::string_view::npos) {
        *why = "holds a line break, which the field cannot hold";
        return false;
      }
      std::string bytes;
      if (ascii(text)) {
        bytes.assign(text);
      } else {
        for (std::string_view rest = text; !rest.empty();) {
          const cp437::Utf8Char c = cp437::decode_utf8(rest);
          // A length of 0 is refused along with bad code points; otherwise `rest` would not shrink
          // and the loop would not end.
          const int byte = c.code_point < 0 || c.length == 0 ? -1 : cp437::from_code_point(static_cast<char32_t>(c.code_point));
          if (byte < 0) {
            *why = c.code_point < 0 || c.length == 0 ? "is not UTF-8"
                                                     : "holds a character that the data files cannot hold";
            return false;
          }
          bytes += static_cast<char>(byte);
          rest.remove_prefix(c.length);
        }
      }
      // The width counts bytes of the record's character set, so it is checked after conversion:
      // "café" is 5 bytes in UTF-8 but 4 here.
      if (bytes.size() > field.width) {
        *why = "is longer than " + std::to_string(field.width) + " characters";
        return false;
      }
      char* to = static_cast<char*>(record) + field.offset;
      // Blanks first, so that a shorter text leaves nothing of the old one: "ab" in a field of
      // width 5 is stored with three blanks after it.
      std::memset(to, ' ', field.width);
      std::memcpy(to, bytes.data(), bytes.size());
      return true;
    }
    case FieldType::int16:
    case FieldType::int32: {
      const std::string_view t = trim_blanks(text);
      long long value = 0;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
      // Tested before the parse result, since from_chars reports an error for empty text, while an
      // empty number means 0.
      if (t.empty()) {
        value = 0;
      } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        *why = "is not a whole number";
        return false;
      }
      const bool wide = field.type == FieldType::int32;
      const long long lowest = wide ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int16_t>::min();
      const long long highest = wide ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int16_t>::max();
      // The value is parsed wider than the field, so 40000 for an int16 is refused against 32767
      // instead of wrapping to a negative number.
      if (value < lowest || value > highest) {
        *why = "is out of range (" + std::to_string(lowest) + " to " + std::to_string(highest) + ")";
        return false;
      }
      if (wide) {
        at<std::int32_t>(record, field) = static_cast<std::int32_t>(value);
      } else {
        at<std::int16_t>(record, field) = static_cast<std::int16_t>(value);
      }
      return true;
    }
    case FieldType::date: {
      const std::string_view t = trim_blanks(text);
      Date day = 0;
      if (!parse_iso_date(t, &day) && !parse_date(t, &day)) {
        *why = "is not a date (as 2027-01-02)";
        return false;
      }
      int y = 0, m = 0, d = 0;
      civil_date(day, &y, &m, &d);
      // Day 0 stands for no date and is let through whatever year it converts to.
      if (day != 0 && (y < 1801 || y > 2099)) {
        *why = "is outside the years 1801 to 2099";
        return false;
      }
      at<Date>(record, field) = day;
      return true;
    }
    case FieldType::real: {
      const std::string_view t = trim_blanks(text);
      double value = 0;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
      // The whole text must be used up: for "12.50-" from_chars stops before the minus sign, so
      // the text goes on to `parse_number`.
      const bool exact = !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
      if (!exact && !parse_number(t, &value)) {
        *why = t.find(',') != std::string_view::npos ? "is not a number (a decimal point is \".\", with no "
                                                       "separators between thousands)"
                                                     : "is not a number";
        return false;
      }
      // from_chars also accepts "inf" and "nan", which are stopped here.
      if (!std::isfinite(value)) {
        *why = "is not a finite number";
        return false;
      }
      at<double>(record, field) = value;
      return true;
    }
  }
  return false;
}

// Names must match exactly, capitals included. The result points into `layout`, so two lookups of
// one field give the same pointer, by which the import finds a column named twice.
const FieldDesc* field_named(const Layout& layout, std::string_view name) {
  for (const FieldDesc& f : layout.fields)
    if (f.name == name) return &f;
  return nullptr;
}
