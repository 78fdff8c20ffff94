#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/keys.h"

namespace {

constexpr int kBeep = -1;  // stands for a beep event in the tables

// Every event the reads give, with the Esc timeout passing at the end.
std::vector<KeyEvent> events(const std::vector<std::string_view>& reads) {
  KeyDecoder d;
  for (std::string_view r : reads) d.feed(r);
  d.expire();
  std::vector<KeyEvent> out;
  while (auto e = d.next()) out.push_back(*e);
  return out;
}

// The keys and beeps that the reads give; the terminal's answers are no keys.
std::vector<int> decode_reads(const std::vector<std::string_view>& reads) {
  std::vector<int> out;
  for (const KeyEvent& e : events(reads)) {
    if (e.type == KeyEvent::Type::key) out.push_back(e.code);
    if (e.type == KeyEvent::Type::beep) out.push_back(kBeep);
  }
  return out;
}

std::vector<int> decode(std::string_view bytes) { return decode_reads({bytes}); }

std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    out += ch == 0x1B ? std::string("\\e") : ch < 0x20 ? "^" + std::string(1, char(ch + 64)) : std::string(1, char(ch));
  }
  return out;
}

struct Case {
  const char* bytes;
  std::vector<int> keys;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << printable(c.bytes);
}

TEST(KeyDecoder, PlainBytes) {
  check({
      {"a", {'a'}},
      {"Az ~", {'A', 'z', ' ', '~'}},
      {"\r", {key::Enter}},
      {"\t", {key::Tab}},
      {"\x7f", {key::Backspace}},
      {"\x08", {key::Backspace}},
      {"\x01", {key::Ctrl('A')}},
      {"\x1a", {key::Ctrl('Z')}},
      {"\x0b", {key::Ctrl('K')}},
      {"\x03", {key::CtrlBreak}},
      {"\n", {key::CtrlEnter}},
      {"\x1c\x1d", {}},
  });
  EXPECT_EQ(decode(std::string("\0", 1)), std::vector<int>{key::CtrlSpace});
}

TEST(KeyDecoder, TypedUtf8BecomesCodePage437OrABeep) {
  check({
      {"\xC3\xA9", {0x82}},           // é
      {"\xE2\x94\x80", {0xC4}},       // ─
      {"\xC2\xA3\xC3\xBC", {0x9C, 0x81}},
      {"\xE2\x82\xAC", {kBeep}},      // € is not in the code page
      {"\xE2\x98\xBA", {kBeep}},      // ☺ is byte 1, which is no key
      {"\xFF" "a", {kBeep, 'a'}},     // malformed
      {"\xC3", {kBeep}},              // cut off for good
  });
}

TEST(KeyDecoder, EscapeAloneEscBeforeAKeyAndTimeout) {
  check({
      {"\x1b", {key::Esc}},
      // Alt and a key, or Esc pressed just before it: the Esc key, then it.
      {"\x1bx", {key::Esc, 'x'}},
      {"\x1bX", {key::Esc, 'X'}},
      {"\x1b" "5", {key::Esc, '5'}},
      {"\x1bO", {key::Esc, 'O'}},
      {"\x1b[", {key::Esc, '['}},
      {"\x1b!", {key::Esc, '!'}},
      {"\x1b\x1b", {key::Esc, key::Esc}},
      {"\x1b\r", {key::Esc, key::Enter}},
      {"\x1b[1;5", {}},  // broken off: dropped
  });

  // Held until the timeout, then the Esc key.
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_FALSE(d.next());
  EXPECT_EQ(d.timeout_ms(), KeyDecoder::kEscTimeoutMs);
  d.expire();
  EXPECT_EQ(d.next(), (KeyEvent{KeyEvent::Type::key, key::Esc}));
  EXPECT_EQ(d.timeout_ms(), -1);

  // A sequence split over several reads is still one key.
  for (std::string_view piece : {"\x1b", "[", "1;", "5", "D"}) d.feed(piece);
  EXPECT_EQ(d.next(), (KeyEvent{KeyEvent::Type::key, key::CtrlLeft}));
  EXPECT_FALSE(d.next());
  EXPECT_EQ(d.timeout_ms(), -1);

  // A UTF-8 character split over two reads.
  d.feed("\xC3");
  EXPECT_FALSE(d.next());
  d.feed("\xA9");
  EXPECT_EQ(d.next(), (KeyEvent{KeyEvent::Type::key, 0x82}));
}

TEST(KeyDecoder, XtermCursorAndEditingKeys) {
  check({
      {"\x1b[A", {key::Up}},        {"\x1b[B", {key::Down}},       {"\x1b[C", {key::Right}},
      {"\x1b[D", {key::Left}},      {"\x1bOA", {key::Up}},         {"\x1bOD", {key::Left}},
      {"\x1b[H", {key::Home}},      {"\x1b[F", {key::End}},        {"\x1bOH", {key::Home}},
      {"\x1bOF", {key::End}},       {"\x1b[1~", {key::Home}},      {"\x1b[7~", {key::Home}},
      {"\x1b[4~", {key::End}},      {"\x1b[8~", {key::End}},       {"\x1b[2~", {key::Ins}},
      {"\x1b[3~", {key::Del}},      {"\x1b[5~", {key::PgUp}},      {"\x1b[6~", {key::PgDn}},
      {"\x1b[Z", {key::ShiftTab}},
      {"\x1b[1;5A", {key::Up}},     {"\x1b[1;5D", {key::CtrlLeft}},
      {"\x1b[1;5C", {key::CtrlRight}},                             {"\x1b[1;5H", {key::CtrlHome}},
      {"\x1b[1;5F", {key::CtrlEnd}}, {"\x1b[5;5~", {key::CtrlPgUp}}, {"\x1b[6;5~", {key::CtrlPgDn}},
      {"\x1b[1;6D", {key::CtrlLeft}}, {"\x1b[1;2D", {key::Left}},    {"\x1b[3;5~", {key::Del}},
      {"\x1bO5D", {key::CtrlLeft}}, {"\x1b[1;129D", {key::Left}},  // the num lock bit is ignored
  });
}

TEST(KeyDecoder, FunctionKeysInEveryEncoding) {
  check({
      {"\x1bOP", {key::F(1)}},        {"\x1bOQ", {key::F(2)}},        {"\x1bOR", {key::F(3)}},
      {"\x1bOS", {key::F(4)}},        {"\x1b[11~", {key::F(1)}},      {"\x1b[14~", {key::F(4)}},
      {"\x1b[13~", {key::F(3)}},      {"\x1b[15~", {key::F(5)}},      {"\x1b[17~", {key::F(6)}},
      {"\x1b[18~", {key::F(7)}},      {"\x1b[19~", {key::F(8)}},      {"\x1b[20~", {key::F(9)}},
      {"\x1b[23~", {key::F(11)}},     {"\x1b[24~", {key::F(12)}},     {"\x1b[[A", {key::F(1)}},
      {"\x1b[[E", {key::F(5)}},
      {"\x1b[1;2P", {key::ShiftF(1)}}, {"\x1b[1;5P", {key::CtrlF(1)}}, {"\x1b[1;3P", {key::Esc, key::F(1)}},
      {"\x1b[1;2S", {key::ShiftF(4)}}, {"\x1b[15;2~", {key::ShiftF(5)}}, {"\x1b[20;5~", {key::CtrlF(9)}},
      {"\x1b[19;3~", {key::Esc, key::F(8)}},  {"\x1bO2P", {key::ShiftF(1)}},  {"\x1b[24;5~", {key::F(12)}},
      // F10 unmodified stands in for Ctrl+Esc; with a modifier it is itself.
      {"\x1b[21~", {key::CtrlEsc}},    {"\x1b[21;2~", {key::ShiftF(10)}}, {"\x1b[21;5~", {key::CtrlF(10)}},
      {"\x1b[21;3~", {key::Esc, key::CtrlEsc}},
      // Alt on the other keys: Esc first, the other modifiers kept.
      {"\x1b[1;3B", {key::Esc, key::Down}},  {"\x1b[1;7H", {key::Esc, key::CtrlHome}},
      {"\x1b[6;3~", {key::Esc, key::PgDn}},  {"\x1b[6;7~", {key::Esc, key::CtrlPgDn}},
      {"\x1b[1;4A", {key::Esc, key::Up}},
      // Shift+F7, which the report viewer takes, as xterm, kitty and tmux
      // send it, and as urxvt and the Linux console do (F17); their F13 to
      // F20 are Shift+F3 to Shift+F10.
      {"\x1b[18;2~", {key::ShiftF(7)}}, {"\x1b[31~", {key::ShiftF(7)}},  {"\x1b[25~", {key::ShiftF(3)}},
      {"\x1b[29~", {key::ShiftF(6)}},   {"\x1b[34~", {key::ShiftF(10)}}, {"\x1b[31^", {key::CtrlF(7)}},
  });
}

TEST(KeyDecoder, ModifyOtherKeysAndKitty) {
  check({
      // modifyOtherKeys: CSI 27 ; mods ; code ~
      {"\x1b[27;5;13~", {key::CtrlEnter}},    {"\x1b[27;2;13~", {key::ShiftEnter}},
      {"\x1b[27;5;27~", {key::CtrlEsc}},      {"\x1b[27;2;27~", {key::ShiftEsc}},
      {"\x1b[27;5;127~", {key::CtrlBackspace}}, {"\x1b[27;2;127~", {key::ShiftBackspace}},
      {"\x1b[27;2;9~", {key::ShiftTab}},      {"\x1b[27;5;9~", {key::Tab}},
      {"\x1b[27;2;32~", {key::ShiftSpace}},   {"\x1b[27;5;32~", {key::CtrlSpace}},
      {"\x1b[27;5;97~", {key::Ctrl('A')}},    {"\x1b[27;5;106~", {key::CtrlEnter}},
      {"\x1b[27;5;99~", {key::CtrlBreak}},    {"\x1b[27;3;120~", {key::Esc, 'x'}},
      {"\x1b[27;2;65~", {'A'}},               {"\x1b[27;3;55~", {key::Esc, '7'}},
      {"\x1b[27;3;27~", {key::Esc, key::Esc}},  {"\x1b[27;3;13~", {key::Esc, key::Enter}},
      {"\x1b[27;7;97~", {key::Esc, key::Ctrl('A')}},
      {"\x1b[27;5;49~", {}},                  // Ctrl+1: no such key
      // kitty: CSI code ; mods u
      {"\x1b[27u", {key::Esc}},               {"\x1b[27;5u", {key::CtrlEsc}},
      {"\x1b[27;2u", {key::ShiftEsc}},        {"\x1b[13;5u", {key::CtrlEnter}},
      {"\x1b[13;2u", {key::ShiftEnter}},      {"\x1b[9;2u", {key::ShiftTab}},
      {"\x1b[127;5u", {key::CtrlBackspace}},  {"\x1b[127;2u", {key::ShiftBackspace}},
      {"\x1b[32;2u", {key::ShiftSpace}},      {"\x1b[32;5u", {key::CtrlSpace}},
      {"\x1b[97;5u", {key::Ctrl('A')}},       {"\x1b[106;5u", {key::CtrlEnter}},
      {"\x1b[99;5u", {key::CtrlBreak}},       {"\x1b[104;5u", {key::Ctrl('H')}},
      {"\x1b[97;6u", {key::Ctrl('A')}},       {"\x1b[97;3u", {key::Esc, 'a'}},
      {"\x1b[50;3u", {key::Esc, '2'}},
      {"\x1b[27;3u", {key::Esc, key::Esc}},    {"\x1b[57420;3u", {key::Esc, key::Down}},
      {"\x1b[65;4u", {key::Esc, 'A'}},        {"\x1b[97;69u", {key::Ctrl('A')}},  // caps lock on
      {"\x1b[97;5:3u", {}},                   // a release
      {"\x1b[97;5:1u", {key::Ctrl('A')}},
      {"\x1b[233u", {0x82}},                  {"\x1b[8364u", {kBeep}},
      // kitty's keypad
      {"\x1b[57413u", {'+'}},                 {"\x1b[57412u", {'-'}},
      {"\x1b[57411u", {'*'}},                 {"\x1b[57399u", {'0'}},
      {"\x1b[57409u", {'.'}},                 {"\x1b[57414u", {key::Enter}},
      {"\x1b[57414;5u", {key::CtrlEnter}},    {"\x1b[57419u", {key::Up}},
      {"\x1b[57421;5u", {key::CtrlPgUp}},     {"\x1b[57426u", {key::Del}},
      {"\x1b[57441u", {}},                    // left shift on its own
      {"\x1bOk", {'+'}},                      {"\x1bOM", {key::Enter}},
  });
}

TEST(KeyDecoder, UrxvtEditingKeysAndArrows) {
  // urxvt ends the editing and function keys in "$" for Shift, "^" for Ctrl
  // and "@" for both, and has arrows of its own for Shift and Ctrl.
  check({
      {"\x1b[5^", {key::CtrlPgUp}},     {"\x1b[6^", {key::CtrlPgDn}},     {"\x1b[7^", {key::CtrlHome}},
      {"\x1b[8^", {key::CtrlEnd}},      {"\x1b[5@", {key::CtrlPgUp}},     {"\x1b[6@", {key::CtrlPgDn}},
      {"\x1b[7@", {key::CtrlHome}},     {"\x1b[8@", {key::CtrlEnd}},      {"\x1b[5$", {key::PgUp}},
      {"\x1b[6$", {key::PgDn}},         {"\x1b[7$", {key::Home}},         {"\x1b[8$", {key::End}},
      {"\x1b[2^", {key::Ins}},          {"\x1b[3$", {key::Del}},          {"\x1b[3@", {key::Del}},
      {"\x1b[11^", {key::CtrlF(1)}},    {"\x1b[21^", {key::CtrlF(10)}},   {"\x1b[21$", {key::ShiftF(10)}},
      {"\x1b[21@", {key::CtrlF(10)}},   {"\x1b[23$", {key::F(11)}},       {"\x1b[24^", {key::F(12)}},
      {"\x1bOd", {key::CtrlLeft}},      {"\x1bOc", {key::CtrlRight}},     {"\x1bOa", {key::Up}},
      {"\x1bOb", {key::Down}},          {"\x1b[d", {key::Left}},          {"\x1b[c", {key::Right}},
      {"\x1b[a", {key::Up}},            {"\x1b[b", {key::Down}},
      // "$" ends the sequence at once: the key after it is read for itself.
      {"\x1b[5$" "x", {key::PgUp, 'x'}}, {"\x1b[6^\x1b[5^", {key::CtrlPgDn, key::CtrlPgUp}},
      // Only after one plain number; with anything else it is garbage.
      {"\x1b[1;2$y" "z", {'z'}},        {"\x1b[^" "z", {'z'}},           {"\x1b[1d" "z", {'z'}},
      {"\x1bO1d" "z", {'z'}},
  });
}

TEST(KeyDecoder, EscInFrontOfASequenceIsEscAndThatKey) {
  check({
      {"\x1b\x1b[21~", {key::Esc, key::CtrlEsc}},  // urxvt's Alt+F10: Esc and the F10 stand-in
      {"\x1b\x1b[11~", {key::Esc, key::F(1)}},
      {"\x1b\x1b[B", {key::Esc, key::Down}},        // Esc then Down in GNU screen and tmux
      {"\x1b\x1bOB", {key::Esc, key::Down}},
      {"\x1b\x1b[5^", {key::Esc, key::CtrlPgUp}},
      {"\x1b\x1bOP", {key::Esc, key::F(1)}},
      {"\x1b\x1b[1;3A", {key::Esc, key::Esc, key::Up}},
      {"\x1b\x1b[99~" "a", {key::Esc, 'a'}},        // no such key: the Esc alone
      {"\x1b\x1b" "a", {key::Esc, key::Esc, 'a'}},
  });
}

TEST(KeyDecoder, AnEscThatEndsAReadIsTheEscKey) {
  // A terminal writes a sequence, and Alt with its key, at once; a key
  // pressed after Esc comes in a read of its own, however soon.
  struct Reads {
    std::vector<std::string_view> reads;
    std::vector<int> keys;
  };
  const Reads cases[] = {
      {{"\x1b", "x"}, {key::Esc, 'x'}},
      {{"\x1bx"}, {key::Esc, 'x'}},
      {{"\x1b", "J", "am"}, {key::Esc, 'J', 'a', 'm'}},
      {{"\x1b", "5"}, {key::Esc, '5'}},
      {{"\x1b", "\x1b[B"}, {key::Esc, key::Down}},
      {{"\x1b", "\x1b", "\x1b"}, {key::Esc, key::Esc, key::Esc}},
      {{"\x1b", "\r"}, {key::Esc, key::Enter}},
      {{"Fuel\x1b", "W"}, {'F', 'u', 'e', 'l', key::Esc, 'W'}},
      // A sequence cut after its Esc still goes on in the next read.
      {{"\x1b", "[A"}, {key::Up}},
      {{"\x1b", "[", "5^"}, {key::CtrlPgUp}},
      {{"\x1b", "OP"}, {key::F(1)}},
      {{"\x1b", "P1$r2 q\x1b\\", "k"}, {'k'}},
  };
  for (const Reads& c : cases) {
    std::string shown;
    for (std::string_view r : c.reads) shown += "[" + printable(r) + "]";
    EXPECT_EQ(decode_reads(c.reads), c.keys) << "reads: " << shown;
  }
}

TEST(KeyDecoder, AnswersFromTheTerminalAreNoKeys) {
  using T = KeyEvent::Type;
  struct Answer {
    std::vector<std::string_view> reads;
    std::vector<KeyEvent> events;
  };
  const Answer cases[] = {
      {{"\x1b[?0u"}, {{T::keyboard_flags, 0}}},
      {{"\x1b[?1u"}, {{T::keyboard_flags, 1}}},
      {{"\x1b[?62;c"}, {{T::device_attributes, 0}}},
      {{"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {{T::device_attributes, 0}}},
      {{"\x1b[?1;2c"}, {{T::device_attributes, 0}}},
      {{"\x1bP1$r2 q\x1b\\"}, {{T::cursor_style, 2}}},
      {{"\x1bP1$r4 q\x1b\\"}, {{T::cursor_style, 4}}},
      // xterm's answers at start, with a key typed ahead in the middle.
      {{"\x1bP1$r2 q\x1b\\\r\x1b[?64;1;2c"}, {{T::cursor_style, 2}, {T::key, key::Enter}, {T::device_attributes, 0}}},
      // kitty's, split over reads.
      {{"\x1b[?0", "u\x1bP1$r1", " q\x1b", "\\\x1b[?62;c"},
       {{T::keyboard_flags, 0}, {T::cursor_style, 1}, {T::device_attributes, 0}}},
      // Refused or unknown requests come back as other strings: dropped whole.
      {{"\x1bP0$r\x1b\\" "a"}, {{T::key, 'a'}}},
      {{"\x1bP1+r544e\x1b\\" "b"}, {{T::key, 'b'}}},
      // ESC P without a digit is Esc and P, as urxvt sends Alt+P.
      {{"\x1bP"}, {{T::key, key::Esc}, {T::key, 'P'}}},
      {{"\x1bPx"}, {{T::key, key::Esc}, {T::key, 'P'}, {T::key, 'x'}}},
  };
  for (const Answer& c : cases) {
    std::string shown;
    for (std::string_view r : c.reads) shown += "[" + printable(r) + "]";
    const std::vector<KeyEvent> got = events(c.reads);
    ASSERT_EQ(got.size(), c.events.size()) << "reads: " << shown;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.events[i].type) << "reads: " << shown << " event " << i;
      EXPECT_EQ(got[i].code, c.events[i].code) << "reads: " << shown << " event " << i;
    }
  }
}

TEST(KeyDecoder, GarbageIsDroppedWhole) {
  check({
      {"\x1b[?1u" "a", {'a'}},            // a protocol reply
      {"\x1b[<0;3;4m" "b", {'b'}},        // a mouse button let go
      {"\x1b[99~" "c", {'c'}},            // an unknown key
      {"\x1b[1\"x" "d", {'d'}},           // intermediates
      {"\x1b[12\x01", {key::Ctrl('A')}},  // broken by a control byte
      {"\x1b[200~hi", {'h', 'i'}},
      {"\x1b[999999999999999999;5A", {key::Up}},
      {"\x1b[1;2;3;4;5;6;7;8A", {key::Up}},
  });

  // An endless parameter string never grows the buffer and never swallows
  // the keys after it.
  KeyDecoder d;
  d.feed("\x1b[");
  for (int i = 0; i < 10000; ++i) d.feed("1;");
  EXPECT_FALSE(d.next());
  d.feed("Xq");
  EXPECT_EQ(d.next(), (KeyEvent{KeyEvent::Type::key, 'q'}));
  EXPECT_FALSE(d.next());
}

TEST(KeyDecoder, TheMouse) {
  check({
      // SGR reports: button; column; row, M pressed, m let go.
      {"\x1b[<0;3;4M", {key::Click(4, 3)}},
      {"\x1b[<0;80;25M\x1b[<0;80;25m", {key::Click(25, 80)}},
      {"\x1b[<0;200;60M", {key::Click(60, 200)}},  // beyond the screen: the terminal's to drop
      {"\x1b[<64;10;10M", {key::WheelUp}},
      {"\x1b[<65;10;10M", {key::WheelDown}},
      {"\x1b[<65;1;1M\x1b[<65;1;1M", {key::WheelDown, key::WheelDown}},
      {"\x1b[<16;3;4M", {key::Click(4, 3)}},  // with Ctrl: a click all the same
      {"\x1b[<81;3;4M", {key::WheelDown}},    // the wheel with Ctrl
      {"\x1b[<1;3;4M", {}},                   // the middle button
      {"\x1b[<2;3;4M", {}},                   // the right button
      {"\x1b[<32;3;4M", {}},                  // dragging
      {"\x1b[<35;3;4M", {}},                  // moving with no button down
      {"\x1b[<0;0;4M", {}},                   // no column
      {"\x1b[<0M", {}},
      {"\x1b[<0;3;4Mx", {key::Click(4, 3), 'x'}},
      // The old form, from a terminal that does not take SGR: ESC [ M and
      // three bytes of 32 plus button, column and row; 3 is a release.
      {"\x1b[M #$", {key::Click(4, 3)}},
      {"\x1b[M##$", {}},
      {"\x1b[M`#$", {key::WheelUp}},
      {"\x1b[Ma#$", {key::WheelDown}},
      {"\x1b[M #", {}},  // cut short
  });
  // A report split over reads.
  EXPECT_EQ(decode_reads({"\x1b[<6", "5;10;", "10M"}), std::vector<int>{key::WheelDown});
  EXPECT_EQ(decode_reads({"\x1b[M", " #$"}), std::vector<int>{key::Click(4, 3)});
}

TEST(KeyDecoder, RandomInputNeverStallsIt) {
  // Bytes that sequences are made of, in random order and random pieces.
  const std::string alphabet = "\x1b\x1b\x1b[[O;:~u0123456789AZaz\r\n\x7f\x80\xC3\xE2\xFFP$^@?\\ q<Mm";
  std::mt19937 rng(7);
  KeyDecoder d;
  for (int round = 0; round < 2000; ++round) {
    std::string piece;
    const int len = static_cast<int>(rng() % 12);
    for (int i = 0; i < len; ++i) piece += alphabet[rng() % alphabet.size()];
    d.feed(piece);
    while (d.next()) {
    }
    if (rng() % 4 == 0) d.expire();
  }
  d.expire();
  while (d.next()) {
  }
  EXPECT_EQ(d.timeout_ms(), -1);  // nothing is held once the moment has passed
  d.feed("k");
  EXPECT_EQ(d.next(), (KeyEvent{KeyEvent::Type::key, 'k'}));
}

}  // namespace
