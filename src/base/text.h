#pragma once
/// Fixed-width text fields of the records and the working storage.
///
/// A `Text<N>` holds exactly N code page 437 characters, padded on the right
/// with blanks and never terminated: the layout the records store. Assigning a
/// string cuts or pads it to N.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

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
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return {c.data(), n};
  }
  std::string str() const { return std::string(view()); }
  bool blank() const { return trimmed().empty(); }

  friend bool operator==(const Text& a, const Text& b) { return a.c == b.c; }
  friend bool operator==(const Text& a, std::string_view b) { return a == Text(b); }
};
