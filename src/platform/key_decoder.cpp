#include "platform/key_decoder.h"

#include <array>

#include "base/cp437.h"
#include "base/keys.h"
#include "base/text.h"

namespace {

constexpr char kEsc = 0x1B;

// Modifier bits as the terminal protocols count them (their parameter is
// 1 + these bits). Lock keys and the rarer modifiers are ignored.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

struct Parsed {
  std::size_t length = 0;  // bytes taken; 0: unfinished, more bytes needed
  std::optional<KeyEvent> event;
  int escs = 0;  // Esc keys that come first: the bytes were Alt and a key
};

Parsed key(std::size_t length, int code) { return {length, KeyEvent{KeyEvent::Type::key, code}}; }
Parsed beep(std::size_t length) { return {length, KeyEvent{KeyEvent::Type::beep, 0}}; }
Parsed drop(std::size_t length) { return {length, std::nullopt}; }
Parsed answer(std::size_t length, KeyEvent::Type type, int code = 0) { return {length, KeyEvent{type, code}}; }

// The program has no Alt keys. What a terminal sends for Alt and a key is
// what it sends when Esc is pressed and the key follows at once (GNU screen
// and tmux turn the one into the other), so it is read as that: Esc, then
// the key, with its other modifiers.
Parsed after_esc(Parsed p) {
  ++p.escs;
  return p;
}

// Keys that are not characters, as the sequences name them.
enum class Fn { up, down, left, right, home, end, pg_up, pg_dn, ins, del, f1 };

// urxvt's arrows with Shift (CSI a to d) or Ctrl (SS3 a to d); null for any
// other final byte.
const Fn* urxvt_arrow(char final) {
  static constexpr Fn kArrows[4] = {Fn::up, Fn::down, Fn::right, Fn::left};
  return final >= 'a' && final <= 'd' ? &kArrows[final - 'a'] : nullptr;
}

// The key code of a function key with modifiers. Keys with no code of their
// own for a modifier give the plain key.
int function_key(Fn fn, int fkey_number, int mods) {
  const bool ctrl = mods & kCtrl;
  switch (fn) {
    case Fn::up: return key::Up;
    case Fn::down: return key::Down;
    case Fn::left: return ctrl ? key::CtrlLeft : key::Left;
    case Fn::right: return ctrl ? key::CtrlRight : key::Right;
    case Fn::home: return ctrl ? key::CtrlHome : key::Home;
    case Fn::end: return ctrl ? key::CtrlEnd : key::End;
    case Fn::pg_up: return ctrl ? key::CtrlPgUp : key::PgUp;
    case Fn::pg_dn: return ctrl ? key::CtrlPgDn : key::PgDn;
    case Fn::ins: return key::Ins;
    case Fn::del: return key::Del;
    case Fn::f1: break;
  }
  const int n = fkey_number;
  if (n > 10) return key::F(n);
  if (ctrl) return key::CtrlF(n);
  if (mods & kShift) return key::ShiftF(n);
  // Desktops keep Ctrl+Esc for themselves; plain F10 stands in for it.
  return n == 10 ? key::CtrlEsc : key::F(n);
}

Parsed function(std::size_t length, Fn fn, int mods) {
  const Parsed p = key(length, function_key(fn, 0, mods & ~kAlt));
  return mods & kAlt ? after_esc(p) : p;
}
Parsed fkey(std::size_t length, int n, int mods) {
  const Parsed p = key(length, function_key(Fn::f1, n, mods & ~kAlt));
  return mods & kAlt ? after_esc(p) : p;
}

// The key code of a character key reported with its modifiers
// (modifyOtherKeys and the kitty protocol), or nothing when the combination
// has no key code.
Parsed char_key(std::size_t length, long code, int mods) {
  if (mods & kAlt) return after_esc(char_key(length, code, mods & ~kAlt));
  const bool shift = mods & kShift, ctrl = mods & kCtrl;
  switch (code) {
    case 27: return key(length, ctrl ? key::CtrlEsc : shift ? key::ShiftEsc : key::Esc);
    case 13: return key(length, ctrl ? key::CtrlEnter : shift ? key::ShiftEnter : key::Enter);
    case 9: return key(length, shift ? key::ShiftTab : key::Tab);
    case 8:
    case 127:
      return key(length, ctrl ? key::CtrlBackspace : shift ? key::ShiftBackspace : key::Backspace);
    case 32: return key(length, ctrl ? key::CtrlSpace : shift ? key::ShiftSpace : ' ');
    default: break;
  }
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if (letter) {
    const char upper = to_upper(static_cast<char>(code));
    if (ctrl) {
      if (upper == 'C') return key(length, key::CtrlBreak);
      if (upper == 'J') return key(length, key::CtrlEnter);
      return key(length, key::Ctrl(upper));
    }
    return key(length, shift ? upper : static_cast<int>(code));
  }
  if (ctrl) return drop(length);
  if (code > 32 && code < 127) return key(length, static_cast<int>(code));
  if (code >= 0xA0 && code <= 0x10FFFF) {
    const int b = cp437::from_code_point(static_cast<char32_t>(code));
    return key::printable(b) ? key(length, b) : beep(length);
  }
  return drop(length);
}

// The kitty protocol's own numbers for keypad keys. The keypad's characters
// type themselves, as they do on every terminal without the protocol.
Parsed kitty_functional(std::size_t length, long code, int mods) {
  static constexpr char kKeypadChars[] = "0123456789./*-+";  // 57399 to 57413
  if (code >= 57399 && code <= 57413) return key(length, kKeypadChars[code - 57399]);
  switch (code) {
    case 57414: return char_key(length, 13, mods);  // KP_ENTER
    case 57415: return key(length, '=');
    case 57416: return key(length, ',');
    case 57417: return function(length, Fn::left, mods);
    case 57418: return function(length, Fn::right, mods);
    case 57419: return function(length, Fn::up, mods);
    case 57420: return function(length, Fn::down, mods);
    case 57421: return function(length, Fn::pg_up, mods);
    case 57422: return function(length, Fn::pg_dn, mods);
    case 57423: return function(length, Fn::home, mods);
    case 57424: return function(length, Fn::end, mods);
    case 57425: return function(length, Fn::ins, mods);
    case 57426: return function(length, Fn::del, mods);
    default: return drop(length);
  }
}

// A parameter list "a;b:c;d": each field's subparameters, missing ones -1.
struct Params {
  static constexpr int kFields = 4;
  std::array<std::array<long, 2>, kFields> v;
  int count = 0;
  Params() {
    for (auto& f : v) f = {-1, -1};
  }
  long get(int field, long fallback, int sub = 0) const {
    return field < count && v[field][sub] >= 0 ? v[field][sub] : fallback;
  }
  // The modifier bits of a "1 + bits" parameter.
  int mods(int field) const { return static_cast<int>((get(field, 1) - 1) & 7); }
};

Params parse_params(std::string_view p) {
  Params out;
  int field = 0, sub = 0;
  out.count = 1;
  for (char c : p) {
    if (c == ';') {
      ++field, sub = 0;
      if (field < Params::kFields) out.count = field + 1;
    } else if (c == ':') {
      ++sub;
    } else if (c >= '0' && c <= '9' && field < Params::kFields && sub < 2) {
      long& n = out.v[field][sub];
      if (n < 0) n = 0;
      if (n < 10000000) n = n * 10 + (c - '0');
    }
  }
  return out;
}

// A tilde sequence: CSI number [; mods [; code]] ~, and urxvt's forms of it
// with another final byte for the modifiers.
Parsed tilde(std::size_t length, const Params& p, int mods) {
  switch (p.get(0, 0)) {
    case 1:
    case 7: return function(length, Fn::home, mods);
    case 2: return function(length, Fn::ins, mods);
    case 3: return function(length, Fn::del, mods);
    case 4:
    case 8: return function(length, Fn::end, mods);
    case 5: return function(length, Fn::pg_up, mods);
    case 6: return function(length, Fn::pg_dn, mods);
    case 11: case 12: case 13: case 14: case 15:
      return fkey(length, static_cast<int>(p.get(0, 0) - 10), mods);
    case 17: case 18: case 19: case 20: case 21:
      return fkey(length, static_cast<int>(p.get(0, 0) - 11), mods);
    case 23:
    case 24: return fkey(length, static_cast<int>(p.get(0, 0) - 12), mods);
    // urxvt and the Linux console send Shift+F3 to Shift+F10 as F13 to F20
    // (their Shift+F1 and Shift+F2 are F11 and F12).
    case 25: case 26: return fkey(length, static_cast<int>(p.get(0, 0) - 22), mods | kShift);
    case 28: case 29: return fkey(length, static_cast<int>(p.get(0, 0) - 23), mods | kShift);
    case 31: case 32: case 33: case 34: return fkey(length, static_cast<int>(p.get(0, 0) - 24), mods | kShift);
    case 27: return char_key(length, p.get(2, -1), mods);  // modifyOtherKeys
    default: return drop(length);
  }
}

// The keypad in application mode (SS3 and a letter), and urxvt's Ctrl+arrows
// (SS3 and a small letter a to d).
Parsed ss3_key(std::size_t length, char final, int mods) {
  static constexpr std::string_view kFinals = "jkmnopqrstuvwxyX";
  static constexpr std::string_view kChars = "*+-./0123456789=";
  if (final == 'M') return char_key(length, 13, mods);
  if (const Fn* fn = urxvt_arrow(final)) return function(length, *fn, mods | kCtrl);
  const auto at = kFinals.find(final);
  return at == std::string_view::npos ? drop(length) : key(length, kChars[at]);
}

// What the mouse did, as a terminal reports it: the button with its
// modifier bits (4 Shift, 8 Alt, 16 Ctrl, 32 motion), the column and row
// counted from 1. A press of the first button is a click whatever the
// modifiers; buttons 64 and 65 are the wheel. Releases, motion and the other
// buttons do nothing here.
Parsed mouse(std::size_t length, long button, long col, long row, bool press) {
  if (!press || button < 0 || (button & 32)) return drop(length);
  const long b = button & ~28L;
  if (b == 64) return key(length, key::WheelUp);
  if (b == 65) return key(length, key::WheelDown);
  if (b == 0 && row >= 1 && row <= 255 && col >= 1 && col <= 255) {
    return key(length, key::Click(static_cast<int>(row), static_cast<int>(col)));
  }
  return drop(length);
}

// The old mouse report, from a terminal that does not take the SGR form:
// ESC [ M and three bytes, each 32 more than the button, column and row.
// Its releases are button 3.
Parsed x10_mouse(std::string_view s, bool final) {
  if (s.size() < 6) return final ? drop(s.size()) : Parsed{};
  const long b = static_cast<unsigned char>(s[3]) - 32L;
  const long col = static_cast<unsigned char>(s[4]) - 32L, row = static_cast<unsigned char>(s[5]) - 32L;
  return mouse(6, b, col, row, b >= 64 || (b & 3) != 3);
}

// What the terminal says back to the questions asked at start: CSI ? flags u
// from the kitty protocol, CSI ? ... c for the device attributes; and the
// SGR mouse reports, CSI < button ; column ; row and M for a press or m for
// a release. Any other private sequence is a reply, never a key.
Parsed reply(std::size_t length, std::string_view raw, char final) {
  if (raw[0] == '<' && (final == 'M' || final == 'm')) {
    const Params p = parse_params(raw.substr(1));
    return mouse(length, p.get(0, -1), p.get(1, 0), p.get(2, 0), final == 'M');
  }
  if (raw[0] == '?' && final == 'u') {
    return answer(length, KeyEvent::Type::keyboard_flags, static_cast<int>(parse_params(raw.substr(1)).get(0, 0)));
  }
  if (raw[0] == '?' && final == 'c') return answer(length, KeyEvent::Type::device_attributes);
  return drop(length);
}

// One plain number, as urxvt puts before its "$".
bool one_number(std::string_view raw) {
  return !raw.empty() && raw.size() <= 3 && raw.find_first_not_of("0123456789") == std::string_view::npos;
}

// CSI or SS3: ESC, the introducer, parameter bytes, intermediate bytes, one
// final byte.
Parsed control_sequence(std::string_view s, bool ss3) {
  std::size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x30 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
  const std::size_t params_end = i;
  const std::string_view raw = s.substr(2, params_end - 2);
  // urxvt marks Shift with a "$" where others end in "~". Elsewhere "$" is
  // an intermediate byte, but no terminal sends one after a lone number.
  if (!ss3 && i < s.size() && s[i] == '$' && one_number(raw)) {
    return tilde(i + 1, parse_params(raw), kShift);
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x2F) ++i;
  if (i == s.size()) return {};  // unfinished
  const char final = s[i];
  const std::size_t length = i + 1;
  if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7E) {
    return drop(i);  // broken off by a byte that cannot be in a sequence
  }
  if (params_end != i) return drop(length);  // intermediates: no key has them
  // Private parameters (< = > ?) are replies and mouse reports.
  if (!raw.empty() && raw[0] >= 0x3C) return reply(length, raw, final);
  const Params p = parse_params(raw);
  // Old SS3 forms carry the modifier as their only parameter.
  const int mods = ss3 && p.count == 1 ? p.mods(0) : p.mods(1);
  switch (final) {
    case 'A': return function(length, Fn::up, mods);
    case 'B': return function(length, Fn::down, mods);
    case 'C': return function(length, Fn::right, mods);
    case 'D': return function(length, Fn::left, mods);
    case 'H': return function(length, Fn::home, mods);
    case 'F': return function(length, Fn::end, mods);
    case 'P': case 'Q': case 'R': case 'S': return fkey(length, final - 'P' + 1, mods);
    case 'Z': return key(length, key::ShiftTab);
    default: break;
  }
  if (ss3) return raw.empty() || !urxvt_arrow(final) ? ss3_key(length, final, mods) : drop(length);
  switch (final) {
    case '~': return tilde(length, p, mods);
    // urxvt: Ctrl, and Ctrl with Shift, on the editing and function keys.
    case '^': return raw.empty() ? drop(length) : tilde(length, p, mods | kCtrl);
    case '@': return raw.empty() ? drop(length) : tilde(length, p, mods | kCtrl | kShift);
    case 'u': {
      if (p.get(1, 1, 1) == 3) return drop(length);  // a key release
      const long code = p.get(0, -1);
      if (code >= 57344) return kitty_functional(length, code, mods);
      return char_key(length, code, mods);
    }
    default: break;
  }
  // urxvt's Shift+arrows: CSI a to d with nothing between.
  if (const Fn* fn = urxvt_arrow(final); fn && raw.empty()) return function(length, *fn, mods | kShift);
  return drop(length);
}

// A device control string: ESC P and a digit, up to the string terminator
// ESC \. Terminals send them only as answers; ESC P and anything else is
// Esc and P.
Parsed device_control(std::string_view s, bool final) {
  if (s.size() == 2) return final ? after_esc(key(2, 'P')) : Parsed{};
  if (s[2] < '0' || s[2] > '9') return after_esc(key(2, 'P'));
  const std::size_t end = s.find("\x1b\\", 3);
  if (end == std::string_view::npos) return final ? drop(s.size()) : Parsed{};
  // The answer to DECRQSS for the cursor style: "1$r", its number, " q".
  const std::string_view body = s.substr(2, end - 2);
  if (body.starts_with("1$r") && body.ends_with(" q") && one_number(body.substr(3, body.size() - 5))) {
    return answer(end + 2, KeyEvent::Type::cursor_style,
                  static_cast<int>(parse_params(body.substr(3, body.size() - 5)).get(0, 0)));
  }
  return drop(end + 2);
}

// What follows a lone ESC byte. `final` is true when no more input will come
// soon, so an unfinished sequence is taken as it stands.
Parsed escape(std::string_view s, bool final) {
  if (s.size() == 1) return final ? key(1, key::Esc) : Parsed{};
  const char c = s[1];
  if (c == '[' || c == 'O') {
    if (s.size() == 2) {
      // Esc then "[" or "O" with nothing after: Esc and that character.
      return final ? after_esc(key(2, c)) : Parsed{};
    }
    if (c == '[' && s[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A..E
      if (s.size() == 3) return final ? drop(3) : Parsed{};
      if (s[3] >= 'A' && s[3] <= 'E') return fkey(4, s[3] - 'A' + 1, 0);
      return drop(s[3] >= 0x40 && s[3] <= 0x7E ? 4 : 3);
    }
    if (c == '[' && s[2] == 'M') return x10_mouse(s, final);
    Parsed p = control_sequence(s, c == 'O');
    if (p.length == 0 && final) return drop(s.size());
    return p;
  }
  if (c == 'P') return device_control(s, final);
  if (c == kEsc && s.size() > 2 && (s[2] == '[' || s[2] == 'O')) {
    // Esc in front of a whole sequence in one read: Esc and that key, as
    // urxvt sends Alt with it and GNU screen and tmux send Esc pressed
    // just before it (Esc then Down is ESC ESC [ B).
    const Parsed inner = escape(s.substr(1), final);
    if (inner.length == 0) return Parsed{};
    Parsed p = after_esc(inner);
    p.length = inner.length + 1;
    return p;
  }
  if (c > 0x20 && c < 0x7F) return after_esc(key(2, c));
  // Anything else: the Esc key on its own; the next byte is read for itself.
  return key(1, key::Esc);
}

Parsed parse(std::string_view s, bool final) {
  const auto b = static_cast<unsigned char>(s[0]);
  switch (b) {
    case 0x1B: return escape(s, final);
    case 0x00: return key(1, key::CtrlSpace);
    case 0x03: return key(1, key::CtrlBreak);
    case 0x08:
    case 0x7F: return key(1, key::Backspace);
    case 0x09: return key(1, key::Tab);
    case 0x0A: return key(1, key::CtrlEnter);
    case 0x0D: return key(1, key::Enter);
    default: break;
  }
  if (b <= 0x1A) return key(1, key::Ctrl(static_cast<char>('A' + b - 1)));
  if (b < 0x20) return drop(1);
  if (b < 0x80) return key(1, b);
  const cp437::Utf8Char u = cp437::decode_utf8(s);
  if (u.length == 0) return final ? beep(s.size()) : Parsed{};
  if (u.code_point < 0) return beep(u.length);
  const int byte = cp437::from_code_point(static_cast<char32_t>(u.code_point));
  return key::printable(byte) ? key(u.length, byte) : beep(u.length);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  // An Esc that ended the last read, and a read that does not go on with a
  // sequence: the Esc key was pressed on its own, and this is the next key.
  if (lone_esc_ && bytes[0] != '[' && bytes[0] != 'O' && bytes[0] != 'P') {
    events_.push_back(KeyEvent{KeyEvent::Type::key, key::Esc});
    held_.clear();
  }
  held_.append(bytes);
  decode(false);
}

std::optional<KeyEvent> KeyDecoder::next() {
  if (events_.empty()) return std::nullopt;
  KeyEvent e = events_.front();
  events_.pop_front();
  return e;
}

int KeyDecoder::timeout_ms() const { return held_.empty() ? -1 : kEscTimeoutMs; }

void KeyDecoder::expire() {
  decode(true);
  skipping_ = false;
}

void KeyDecoder::decode(bool final) {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    std::string_view rest(held_.data() + pos, held_.size() - pos);
    if (skipping_) {
      // The tail of a sequence too long to be a key: up to its final byte.
      const auto c = static_cast<unsigned char>(rest[0]);
      if (c >= 0x20 && c <= 0x3F) {
        ++pos;
        continue;
      }
      skipping_ = false;
      if (c >= 0x40 && c <= 0x7E) ++pos;
      continue;
    }
    Parsed p = parse(rest, final);
    if (p.length == 0) {
      if (rest.size() > kMaxSequence) {
        pos = held_.size();
        skipping_ = true;
      }
      break;
    }
    for (int i = 0; i < p.escs; ++i) events_.push_back(KeyEvent{KeyEvent::Type::key, key::Esc});
    if (p.event) events_.push_back(*p.event);
    pos += p.length;
  }
  held_.erase(0, pos);
  lone_esc_ = !skipping_ && held_.size() == 1 && held_[0] == kEsc;
}
