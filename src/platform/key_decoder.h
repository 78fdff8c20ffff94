#pragma once
/// Turns the bytes a terminal sends into the program's key codes
/// (screen/keys.h).
///
/// `KeyDecoder` understands plain bytes and UTF-8 text, the xterm CSI and SS3
/// sequences with their modifier parameter, the Linux console's F1 to F5,
/// xterm's modifyOtherKeys (CSI 27;mods;code ~) and the kitty keyboard
/// protocol with "disambiguate escape codes" (CSI code;mods u). It needs no
/// terminal: feed it bytes, take the events.
///
/// A lone Esc cannot be told from the start of a sequence until a moment has
/// passed with no more bytes: while `timeout_ms()` is not -1, the caller
/// waits that long for input and calls `expire()` if none came.
///
/// Stand-ins, the same in every encoding, for keys a terminal cannot send or
/// a desktop takes for itself: Ctrl+J is Ctrl+Enter, F10 (unmodified) is
/// Ctrl+Esc, Ctrl+C is Ctrl+Break.
///
/// Garbage never stalls it: an unknown or malformed sequence is dropped whole,
/// and it holds at most one unfinished sequence of bounded length.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

/// One thing the user did: a key, or a character that has no key code (the
/// terminal answers it with a beep).
struct KeyEvent {
  enum class Type { key, beep };
  Type type = Type::key;
  int code = 0;  ///< the key code, for Type::key
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  /// How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscTimeoutMs = 25;
  /// The longest unfinished sequence held; a longer one is garbage.
  static constexpr std::size_t kMaxSequence = 64;

  /// Bytes from the terminal, in any pieces.
  void feed(std::string_view bytes);
  /// The next event the bytes fed so far make, oldest first.
  std::optional<KeyEvent> next();
  /// -1 when nothing is held; otherwise the milliseconds to wait for more
  /// input before calling `expire()`.
  int timeout_ms() const;
  /// No more input came: take the bytes held as they stand (a lone Esc is
  /// the Esc key, Esc and a letter is Alt+letter).
  void expire();

 private:
  void decode(bool final);

  std::string held_;
  std::deque<KeyEvent> events_;
  bool skipping_ = false;  // inside an overlong sequence, until its final byte
};
