#pragma once
/// Fixed-width text fields of the records and the working storage, and the
/// few things every layer does to such texts: capitals, blanks trimmed,
/// leading blanks moved to the end.
///
/// A `Text<N>` holds exactly N code page 437 characters, padded on the right
/// with blanks and never terminated: the layout the records store. Assigning a
/// string cuts or pads it to N.
///
/// Only the blank (32) pads or is trimmed, and only the ASCII letters have
/// capitals: the other code page 437 letters stay as they are, everywhere.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

/// The capital of an ASCII letter; any other character as it is.
constexpr char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Every character through to_upper.
inline std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_upper(c);
  return out;
}

/// `s` without its trailing blanks.
constexpr std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

/// `s` without its leading and trailing blanks.
constexpr std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trim_right(s);
}

/// True when `s` holds nothing but blanks (also when it is empty).
constexpr bool all_blank(std::string_view s) { return trim_right(s).empty(); }

/// `s` left-justified in its own width: its leading blanks moved to the end.
inline std::string left_justified(std::string_view s) {
  const std::size_t lead = std::min(s.find_first_not_of(' '), s.size());
  return std::string(s.substr(lead)) + std::string(lead, ' ');
}

template <std::size_t N>
struct Text {
  std::array<char, N> c;

  Text() { c.fill(' '); }
  Text(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose

  void assign(std::string_view s) {
    c.fill(' ');
    std::copy_n(s.begin(), std::min(s.size(), N), c.begin());
  }
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void clear() { c.fill(' '); }

  static constexpr std::size_t size() { return N; }
  char* data() { return c.data(); }
  const char* data() const { return c.data(); }

  /// All N characters, blanks included.
  std::string_view view() const { return {c.data(), N}; }
  /// The text without its trailing blanks.
  std::string_view trimmed() const { return trim_right(view()); }
  std::string str() const { return std::string(view()); }
  bool blank() const { return trimmed().empty(); }

  friend bool operator==(const Text& a, const Text& b) { return a.c == b.c; }
  friend bool operator==(const Text& a, std::string_view b) { return a == Text(b); }
};
