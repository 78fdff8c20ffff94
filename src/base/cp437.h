#pragma once
/// Code page 437, the character set of the screen cells, the record texts and
/// the printed reports, and its mapping to Unicode.
///
/// Inside the program every character is one code page 437 byte; at the
/// edges (the terminal, the data files, the printer) text is UTF-8. These
/// functions convert between the two. Each byte maps to exactly one code
/// point and back, so converting a code page 437 string to UTF-8 and back
/// gives the same bytes. Bytes 0x01 to 0x1F and 0x7F are the graphic symbols
/// of the PC screen (smileys, arrows, the house), not control characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

/// The Unicode code point drawn for a byte.
char32_t code_point(std::uint8_t byte);

/// The UTF-8 encoding of a byte's code point (1 to 3 bytes). Byte 0 gives
/// the one byte 0x00.
std::string_view utf8(std::uint8_t byte);

/// The byte whose code point is `cp`; -1 when code page 437 has none.
int from_code_point(char32_t cp);

/// A whole code page 437 string as UTF-8.
std::string to_utf8(std::string_view cp437);

/// A UTF-8 string as code page 437. Every character without a code page 437
/// byte, and every malformed UTF-8 sequence, becomes `replacement`.
std::string from_utf8(std::string_view utf8, char replacement = '?');

/// One step of UTF-8 decoding: the code point at the start of a string and
/// how many bytes it takes.
struct Utf8Char {
  /// The code point; -1 for a malformed sequence (skip `length` bytes).
  long code_point = -1;
  /// Bytes taken; 0 when the string ends inside a sequence that may still
  /// be completed (more bytes are needed to tell).
  std::size_t length = 0;
};

/// Decode the first character of `s` (which must not be empty).
Utf8Char decode_utf8(std::string_view s);

}  // namespace cp437
