/*
 * Builds the byte strings that key columns hold and searches compare. encode_component appends one
 * field, encode_key_prefix chains a key's components in key order, and the whole value, the stored
 * key and its upper bound all extend that result, so they agree byte for byte where they overlap.
 */
#include "data/key_encoding.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace {

void put_be(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

constexpr int kRecordNumberBytes = 8;

}  // namespace

void encode_component(std::string& out, const FieldDesc& f, const void* field, bool descending) {
  const auto* p = static_cast<const unsigned char*>(field);
  const std::size_t from = out.size();
  switch (f.type) {
    case FieldType::text:
      for (std::size_t i = 0; i < f.width; ++i) {
        unsigned char c = p[i];
        out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      }
      break;
    case FieldType::int16: {
      std::int16_t v;
      std::memcpy(&v, p, sizeof v);
      // The flip puts negatives below positives in unsigned order: -1 (ff ff) becomes 7f ff, 0
      // becomes 80 00.
      put_be(out, static_cast<std::uint16_t>(v) ^ 0x8000u, 2);
      break;
    }
    case FieldType::date:
    case FieldType::int32: {
      std::int32_t v;
      std::memcpy(&v, p, sizeof v);
      put_be(out, static_cast<std::uint32_t>(v) ^ 0x80000000u, 4);
      break;
    }
    case FieldType::real: {
      double v;
      std::memcpy(&v, p, sizeof v);
      if (v == 0) v = 0;  // -0 and +0 are one value
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      // Negatives are inverted whole because a larger magnitude must sort lower: -2.5 starts 3f
      // fb, -0.5 starts 40 1f, zero starts 80 00.
      bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
      put_be(out, bits, 8);
      break;
    }
  }
  // Every component has a fixed size, so its bytes inverted sort it the
  // other way round without touching the order of the components after it.
  if (descending) {
    // Starts at `from`, so components already in `out` keep their bytes.
    for (std::size_t i = from; i < out.size(); ++i) out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
  }
}

bool descending_component(const KeyDesc& key, std::size_t field) {
  return std::find(key.descending.begin(), key.descending.end(), field) != key.descending.end();
}

std::string encode_key_prefix(const Layout& layout, const KeyDesc& key, const void* record, std::size_t components) {
  const auto* buf = static_cast<const unsigned char*>(record);
  std::string out;
  // A count beyond the key's components gives the whole value, and 0 gives an empty string.
  for (std::size_t i = 0; i < components && i < key.fields.size(); ++i) {
    const std::size_t fi = key.fields[i];
    const FieldDesc& f = layout.fields[fi];
    encode_component(out, f, buf + f.offset, descending_component(key, fi));
  }
  return out;
}

std::string encode_key(const Layout& layout, const KeyDesc& key, const void* record) {
  return encode_key_prefix(layout, key, record, key.fields.size());
}

std::string stored_key(const Layout& layout, const KeyDesc& key, const void* record, RecordNumber n) {
  std::string v = encode_key(layout, key, record);
  // The sign bit is not flipped here, so numbers order correctly from 0 up; a negative one would
  // sort last.
  if (key.duplicates) put_be(v, static_cast<std::uint64_t>(n), kRecordNumberBytes);
  return v;
}

std::string last_stored_key(const KeyDesc& key, std::string value) {
  // Eight ff bytes are not below any record number's bytes, so this serves as an inclusive upper
  // bound.
  if (key.duplicates) value.append(kRecordNumberBytes, '\xff');
  return value;
}
