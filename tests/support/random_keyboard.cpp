#include "support/random_keyboard.h"

#include <array>
#include <iterator>

#include "base/keys.h"
#include "base/screen_buffer.h"

namespace {

// The keys the procedures act on, and the others a user may press.
constexpr int kMoves[] = {key::Up,     key::Down,     key::PgUp,      key::PgDn,    key::CtrlPgUp,
                          key::CtrlPgDn, key::Home,   key::End,       key::Left,    key::Right,
                          key::Tab,    key::ShiftTab, key::Backspace, key::Del,     key::CtrlHome,
                          key::CtrlEnd, key::KpPlus,  key::KpMinus,   key::KpStar,  key::ShiftEnter,
                          key::ShiftEsc, key::ShiftBackspace, key::ShiftKpMinus, key::ShiftKpPlus,
                          key::CtrlBackspace, key::CtrlPrtSc, key::CtrlLeft, key::CtrlRight,
                          key::ShiftSpace, key::CtrlSpace};

// Any key the keyboard can send beyond those: function keys alone and with
// Shift, Ctrl and Alt, Ctrl and Alt with a letter or digit.
int any_other_key(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> n(1, 10), letter('A', 'Z'), digit('0', '9'), kind(0, 6);
  switch (kind(rng)) {
    case 0: return key::F(std::uniform_int_distribution<int>(1, 12)(rng));
    case 1: return key::ShiftF(n(rng));
    case 2: return key::CtrlF(n(rng));
    case 3: return key::AltF(n(rng));
    case 4: return key::Ctrl(static_cast<char>(letter(rng)));
    case 5: return key::Alt(static_cast<char>(letter(rng)));
    default: return key::Alt(static_cast<char>(digit(rng)));
  }
}

}  // namespace

RandomKeyboard::RandomKeyboard(std::uint64_t seed, std::chrono::steady_clock::duration limit)
    : rng_(seed), deadline_(std::chrono::steady_clock::now() + limit) {}

// The upper bound is inclusive, hence n - 1; n must be at least 1, or the range is empty.
int RandomKeyboard::draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

int RandomKeyboard::next_key() {
  // How often each kind of key comes, out of 100.
  enum Kind { enter, esc, ins, ctrl_enter, ctrl_esc, ctrl_break, move, letter, digit, punct, printable, other, mouse };
  static const std::array<double, 13> weights = {16, 6, 5, 3, 1, 0.3, 24, 20, 12, 4, 6, 2.7, 4};
  std::discrete_distribution<int> kind(weights.begin(), weights.end());
  switch (kind(rng_)) {
    case enter: return key::Enter;
    case esc: return key::Esc;
    case ins: return key::Ins;
    case ctrl_enter: return key::CtrlEnter;
    case ctrl_esc: return key::CtrlEsc;
    case ctrl_break: return key::CtrlBreak;
    case move: return kMoves[draw(static_cast<int>(std::size(kMoves)))];
    case letter: return (draw(2) ? 'a' : 'A') + draw(26);
    case digit: return '0' + draw(10);
    case punct: return " .-/+eE"[draw(7)];
    case printable: return 32 + draw(224);
    case mouse: {
      // Clicks anywhere, the wheel, and now and then word of a resize.
      const int what = draw(10);
      if (what < 3) return what == 0 ? key::WheelUp : key::WheelDown;
      if (what == 3) return key::Resized;
      return key::Click(1 + draw(kScreenRows), 1 + draw(kScreenCols));
    }
    default: return any_other_key(rng_);
  }
}

int RandomKeyboard::read_key() {
  // Tested before a held key is handed over, so a key peeked at but unread at the deadline is
  // dropped and not counted.
  if (std::chrono::steady_clock::now() >= deadline_) throw KeysRanOut{};
  const int code = waiting_ != 0 ? waiting_ : next_key();
  waiting_ = 0;
  ++keys_;
  return code;
}

int RandomKeyboard::peek_key() {
  // Once a key is held, further peeks return it unchanged until read_key clears it.
  if (waiting_ == 0 && draw(2) == 0) waiting_ = next_key();
  return waiting_;
}
