#include "data/row_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/cp437.h"

namespace {

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

void bind_fields(sqlite3_stmt* s, int first, const Layout& layout, const void* record) {
  const auto* buf = static_cast<const unsigned char*>(record);
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldDesc& f = layout.fields[i];
    const unsigned char* p = buf + f.offset;
    int param = first + static_cast<int>(i);
    switch (f.type) {
      case FieldType::text: {
        const std::string_view text{reinterpret_cast<const char*>(p), f.width};
        // Printable ASCII is the same in both code pages: most texts are
        // bound as they are, without a conversion or a copy.
        if (std::all_of(text.begin(), text.end(), printable)) {
          sqlite3_bind_text(s, param, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
          break;
        }
        std::string utf8 = cp437::to_utf8(text);
        sqlite3_bind_text(s, param, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        break;
      }
      case FieldType::int16: {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_int(s, param, v);
        break;
      }
      case FieldType::date:
      case FieldType::int32: {
        Date v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_int(s, param, v);
        break;
      }
      case FieldType::real: {
        double v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_double(s, param, v);
        break;
      }
    }
  }
}

namespace {

// True when each of the bytes in `x` is printable ASCII (0x20 to 0x7e). With
// the high bits masked off no byte carries into the next: adding 0x01 sets
// a high bit only from 0x7f, adding 0x60 only from 0x20 up.
bool printable_word(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  const std::uint64_t low = x & ~kHigh;
  return ((x | (low + kOnes) | ~(low + kOnes * 0x60)) & kHigh) == 0;
}

// Copies `n` (8 or more) bytes when all are printable ASCII; false (with
// `p` partly written) when one is not. A word at a time, the last word
// overlapping the one before it.
bool copy_printable_words(const char* t, std::size_t n, char* p) {
  std::uint64_t w;
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&w, t + i, 8);
    if (!printable_word(w)) return false;
    std::memcpy(p + i, &w, 8);
  }
  std::memcpy(&w, t + n - 8, 8);
  if (!printable_word(w)) return false;
  std::memcpy(p + n - 8, &w, 8);
  return true;
}

// The usual text of a field: `width` printable characters and the
// terminating zero, copied. A short text is copied in the one pass that
// checks it, a character at a time, reading no further than its zero; a
// longer one is measured first (memchr stops at the zero it finds, so it
// reads no further either), and then checked and copied a word at a time.
bool copy_usual_text(const char* t, std::size_t width, char* p) {
  if (width >= 16) return std::memchr(t, 0, width + 1) == t + width && copy_printable_words(t, width, p);
  std::size_t i = 0;
  while (i < width && printable(t[i])) {
    p[i] = t[i];
    ++i;
  }
  return i == width && t[i] == 0;
}

// A text column as the record's field: printable ASCII is the same in both
// code pages, so most texts are copied as they are, without a conversion.
// The texts are stored padded to their width, so the usual text is `width`
// printable characters, copied without asking for its length.
void read_text(sqlite3_stmt* s, int col, std::size_t width, char* p);

// The same, from the text `t` (zero-terminated, `bytes` long) of a column or
// a value; null for NULL.
void read_text_bytes(const char* t, int bytes, std::size_t width, char* p) {
  if (t) {
    if (copy_usual_text(t, width, p)) return;
    // Shorter (its zero, or a zero inside it, came first), longer, or not
    // printable ASCII: by its length.
    const std::string_view utf8(t, static_cast<std::size_t>(bytes));
    if (utf8.size() <= width && std::all_of(utf8.begin(), utf8.end(), printable)) {
      std::memcpy(p, utf8.data(), utf8.size());
      std::memset(p + utf8.size(), ' ', width - utf8.size());
      return;
    }
    const std::string text = cp437::from_utf8(utf8);
    const std::size_t n = std::min(text.size(), width);
    std::memcpy(p, text.data(), n);
    std::memset(p + n, ' ', width - n);
    return;
  }
  // NULL: blanks.
  std::memset(p, ' ', width);
}

void read_text(sqlite3_stmt* s, int col, std::size_t width, char* p) {
  // The text first, then its length: the length of the text as converted.
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  read_text_bytes(t, sqlite3_column_bytes(s, col), width, p);
}

// One field of the record from column `col` of the current row.
void read_field(sqlite3_stmt* s, int col, const FieldDesc& f, unsigned char* p) {
  switch (f.type) {
    case FieldType::text:
      read_text(s, col, f.width, reinterpret_cast<char*>(p));
      break;
    case FieldType::int16: {
      auto v = static_cast<std::int16_t>(sqlite3_column_int(s, col));
      std::memcpy(p, &v, sizeof v);
      break;
    }
    case FieldType::date:
    case FieldType::int32: {
      Date v = sqlite3_column_int(s, col);
      std::memcpy(p, &v, sizeof v);
      break;
    }
    case FieldType::real: {
      double v = sqlite3_column_double(s, col);
      std::memcpy(p, &v, sizeof v);
      break;
    }
  }
}

}  // namespace

void read_value(sqlite3_value* v, const FieldDesc& f, unsigned char* p) {
  switch (f.type) {
    case FieldType::text: {
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      read_text_bytes(t, sqlite3_value_bytes(v), f.width, reinterpret_cast<char*>(p));
      break;
    }
    case FieldType::int16: {
      auto n = static_cast<std::int16_t>(sqlite3_value_int(v));
      std::memcpy(p, &n, sizeof n);
      break;
    }
    case FieldType::date:
    case FieldType::int32: {
      Date n = sqlite3_value_int(v);
      std::memcpy(p, &n, sizeof n);
      break;
    }
    case FieldType::real: {
      double d = sqlite3_value_double(v);
      std::memcpy(p, &d, sizeof d);
      break;
    }
  }
}

void read_fields(sqlite3_stmt* s, const Layout& layout, void* record) {
  auto* buf = static_cast<unsigned char*>(record);
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldDesc& f = layout.fields[i];
    read_field(s, 1 + static_cast<int>(i), f, buf + f.offset);
  }
}

void read_fields(sqlite3_stmt* s, const Layout& layout, const std::vector<std::size_t>& fields, void* record) {
  auto* buf = static_cast<unsigned char*>(record);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDesc& f = layout.fields[fields[i]];
    read_field(s, 1 + static_cast<int>(i), f, buf + f.offset);
  }
}

void clear_fields(const Layout& layout, void* record) {
  auto* buf = static_cast<unsigned char*>(record);
  for (const auto& f : layout.fields) {
    unsigned char* p = buf + f.offset;
    switch (f.type) {
      case FieldType::text: std::memset(p, ' ', f.width); break;
      case FieldType::int16: {
        std::int16_t z = 0;
        std::memcpy(p, &z, sizeof z);
        break;
      }
      case FieldType::date:
      case FieldType::int32: {
        Date z = 0;
        std::memcpy(p, &z, sizeof z);
        break;
      }
      case FieldType::real: {
        double z = 0;
        std::memcpy(p, &z, sizeof z);
        break;
      }
    }
  }
}

std::string column_blob(sqlite3_stmt* s, int col) {
  std::string blob;
  column_blob_into(s, col, blob);
  return blob;
}

void column_blob_into(sqlite3_stmt* s, int col, std::string& into) {
  const void* b = sqlite3_column_blob(s, col);
  into.assign(static_cast<const char*>(b), static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
}
