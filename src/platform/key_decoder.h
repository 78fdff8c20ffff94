#pragma once
/// Turns the bytes a terminal sends into the program's key codes
/// (base/keys.h).
///
/// `KeyDecoder` understands plain bytes and UTF-8 text, the xterm CSI and SS3
/// sequences with their modifier parameter, urxvt's editing keys (Shift,
/// Ctrl and both marked by a `$`, `^` or `@` final byte) and modified
/// arrows, the Linux console's F1 to F5, xterm's modifyOtherKeys
/// (CSI 27;mods;code ~) and the kitty keyboard protocol with "disambiguate
/// escape codes" (CSI code;mods u). It also recognises the terminal's answers
/// to the questions the program asks at start (which keyboard protocol, which
/// cursor style, and the device attributes that end the answers), so that
/// they are never taken for keys. It needs no terminal: feed it bytes, take
/// the events.
///
/// There are no Alt keys: Alt and a key, in any encoding (an Esc in front,
/// the Alt modifier of the CSI forms, of modifyOtherKeys and of the kitty
/// protocol), is the Esc key followed by that key. GNU screen and tmux send
/// Esc pressed quickly before a key in just those forms.
///
/// A lone Esc cannot be told from the start of a sequence until a moment has
/// passed with no more bytes: while `timeout_ms()` is not -1, the caller
/// waits that long for input and calls `expire()` if none came. A terminal
/// writes a whole sequence at once, so a lone Esc at
/// the end of one read followed by a read that does not go on with a
/// sequence is the Esc key, however soon the next key came.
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

/// One thing the user did (a key, or a character that has no key code, which
/// the terminal answers with a beep), or an answer from the terminal.
struct KeyEvent {
  enum class Type {
    key,                ///< `code` is the key code
    beep,               ///< a character the screen cannot show
    keyboard_flags,     ///< the kitty keyboard protocol is there; `code`: its flags now
    cursor_style,       ///< the cursor style now, as DECSCUSR numbers it, in `code`
    device_attributes,  ///< the primary device attributes: every earlier answer has come
  };
  Type type = Type::key;
  int code = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  /// How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscTimeoutMs = 25;
  /// The longest unfinished sequence held; a longer one is garbage.
  static constexpr std::size_t kMaxSequence = 64;

  /// The bytes of one read from the terminal; a sequence may still be split
  /// over several reads.
  void feed(std::string_view bytes);
  /// The next event the bytes fed so far make, oldest first.
  std::optional<KeyEvent> next();
  /// -1 when nothing is held; otherwise the milliseconds to wait for more
  /// input before calling `expire()`.
  int timeout_ms() const;
  /// No more input came: take the bytes held as they stand (a lone Esc is
  /// the Esc key, Esc and a letter is Esc and then the letter).
  void expire();

 private:
  void decode(bool final);

  std::string held_;
  std::deque<KeyEvent> events_;
  bool skipping_ = false;  // inside an overlong sequence, until its final byte
  bool lone_esc_ = false;  // held_ is an Esc that ended the last read
};
