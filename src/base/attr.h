#pragma once
/// Colour attributes: low nibble foreground (0 to 15), bits 4 to 6
/// background (0 to 7), bit 7 blinking.

#include <cstdint>

using Attr = std::uint8_t;

enum Colour : std::uint8_t {
  black = 0,
  blue = 1,
  green = 2,
  cyan = 3,
  red = 4,
  magenta = 5,
  brown = 6,
  light_grey = 7,
  dark_grey = 8,
  light_blue = 9,
  light_green = 10,
  light_cyan = 11,
  light_red = 12,
  light_magenta = 13,
  yellow = 14,
  white = 15,
};

constexpr Attr on(Colour fg, Colour bg, bool blink = false) {
  return static_cast<Attr>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}
constexpr Attr blinking(Attr a) { return static_cast<Attr>(a | 0x80); }
/// Foreground and background swapped (0x70 becomes 0x07); blinking kept.
constexpr Attr reverse(Attr a) {
  return static_cast<Attr>((a & 0x80) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}
