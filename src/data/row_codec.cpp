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
        // bound as they are, without a conversion.
        if (std::all_of(text.begin(), text.end(), printable)) {
          sqlite3_bind_text(s, param, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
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
      case FieldType::date: {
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

// A text column as the record's field: printable ASCII is the same in both
// code pages, so most texts are copied as they are, without a conversion.
// The texts are stored padded to their width, so the usual text is `width`
// printable characters and its terminating zero: it is copied in the one
// pass that checks it, without asking for its length.
void read_text(sqlite3_stmt* s, int col, std::size_t width, char* p) {
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  if (t) {
    std::size_t i = 0;
    while (i < width && t[i] >= 0x20 && t[i] < 0x7f) {
      p[i] = t[i];
      ++i;
    }
    if (i == width && t[i] == 0) return;
    // Shorter (its zero, or a zero inside it, came first), longer, or not
    // printable ASCII: by its length.
    const std::string_view utf8(t, static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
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
    case FieldType::date: {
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
      case FieldType::date: {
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
  const void* b = sqlite3_column_blob(s, col);
  return {static_cast<const char*>(b), static_cast<std::size_t>(sqlite3_column_bytes(s, col))};
}
