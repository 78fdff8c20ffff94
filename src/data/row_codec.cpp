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

void read_fields(sqlite3_stmt* s, const Layout& layout, void* record) {
  auto* buf = static_cast<unsigned char*>(record);
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldDesc& f = layout.fields[i];
    unsigned char* p = buf + f.offset;
    int col = 1 + static_cast<int>(i);
    switch (f.type) {
      case FieldType::text: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        const std::string_view utf8(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
        std::memset(p, ' ', f.width);
        // Printable ASCII is the same in both code pages: most texts are
        // copied as they are, without a conversion.
        if (utf8.size() <= f.width && std::all_of(utf8.begin(), utf8.end(), printable)) {
          std::memcpy(p, utf8.data(), utf8.size());
        } else {
          const std::string text = cp437::from_utf8(utf8);
          std::memcpy(p, text.data(), std::min(text.size(), f.width));
        }
        break;
      }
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
