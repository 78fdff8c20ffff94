/*
 * Checks the code page 437 conversions in both directions: against hand-picked characters, over
 * all 256 bytes, and on input that is malformed, cut off or has no counterpart.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, KnownCharacters) {
  struct Case {
    int byte;
    const char* utf8;
  };
  // The no-break space of 0xFF is written as escapes because it would look just like the space of
  // 0x20.
  const Case cases[] = {
      {0x01, "☺"}, {0x18, "↑"}, {0x19, "↓"}, {0x1F, "▼"}, {0x20, " "},  {0x41, "A"},
      {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB3, "│"},  {0xC4, "─"},
      {0xC9, "╔"}, {0xBC, "╝"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE1, "ß"},  {0xE6, "µ"},
      {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(cp437::utf8(static_cast<std::uint8_t>(c.byte)), c.utf8);
    EXPECT_EQ(cp437::from_utf8(c.utf8), std::string(1, static_cast<char>(c.byte)));
  }
  // Byte 0 cannot be a row of the table above: as a C string its text would be empty, so the
  // length is given explicitly.
  EXPECT_EQ(cp437::utf8(0), std::string_view("\0", 1));
}

TEST(Cp437, EveryByteRoundTripsThroughItsOwnCodePoint) {
  // A failed insert means two bytes share a code point, in which case the reverse look-up could
  // return only one of them.
  std::set<char32_t> seen;
  std::string all;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = cp437::code_point(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "code point used twice: " << b;
    EXPECT_EQ(cp437::from_code_point(cp), b);
    all += static_cast<char>(b);
  }
  EXPECT_EQ(cp437::from_utf8(cp437::to_utf8(all)), all);
}

TEST(Cp437, UnmappableAndMalformedInputBecomesTheReplacement) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  // The number of question marks shows how far each error skips: a cut-off tail gives one, while
  // an overlong form or a surrogate gives one per byte. Literals are split after an escape where
  // the next letter would be read as another hexadecimal digit.
  const Case cases[] = {
      {"a€b", "a?b"},                  // no such character in the code page
      {"😀", "?"},                     // outside the BMP
      {"\x01", "?"},                   // a control character, not the smiley
      {"a\xFF" "b", "a?b"},            // never a lead byte
      {"\x80", "?"},                   // stray continuation byte
      {"\xC3", "?"},                   // cut off
      {"\xC3(", "?("},                 // broken sequence keeps the next char
      {"\xC0\xAF", "??"},              // overlong '/'
      {"\xE0\x80\xAF", "???"},         // overlong, three bytes
      {"\xED\xA0\x80", "???"},         // a surrogate
      {"Caf\xC3\xA9", "Caf\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp437::from_utf8(c.utf8), c.cp437);
  }
  EXPECT_EQ(cp437::from_utf8("€", '_'), "_");
  // U+20AC fits 16 bits and fails in the search; 0x110000 is turned away before it.
  EXPECT_EQ(cp437::from_code_point(0x20AC), -1);
  EXPECT_EQ(cp437::from_code_point(0x110000), -1);
}

TEST(Cp437, DecodeTellsIncompleteFromMalformed) {
  EXPECT_EQ(cp437::decode_utf8("\xE2\x94").length, 0u);  // may still become "─"
  // The trailing "!" shows that decoding stops after one character and leaves the rest uncounted.
  cp437::Utf8Char c = cp437::decode_utf8("\xE2\x94\x80!");
  EXPECT_EQ(c.code_point, 0x2500);
  EXPECT_EQ(c.length, 3u);
  // "A" cannot continue the sequence, so this is malformed rather than incomplete, and the length
  // of 1 leaves the "A" to be read next.
  c = cp437::decode_utf8("\xE2" "A");
  EXPECT_EQ(c.code_point, -1);
  EXPECT_EQ(c.length, 1u);
}

}  // namespace
