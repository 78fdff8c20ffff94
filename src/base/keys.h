#pragma once
/// Key codes. A printable character is its code page 437 code (32 to 254);
/// every other key has a code of its own from the table below.

#include "base/text.h"

namespace key {

constexpr int Esc = 256;
constexpr int Enter = 257;
constexpr int Backspace = 258;
constexpr int Tab = 259;
constexpr int KpStar = 260;
constexpr int Home = 261;
constexpr int Up = 262;
constexpr int PgUp = 263;
constexpr int KpMinus = 264;
constexpr int Left = 265;
constexpr int Right = 266;
constexpr int KpPlus = 267;
constexpr int End = 268;
constexpr int Down = 269;
constexpr int PgDn = 270;
constexpr int Ins = 271;
constexpr int Del = 272;
constexpr int ShiftEsc = 273;
constexpr int ShiftEnter = 274;
constexpr int ShiftBackspace = 275;
constexpr int ShiftTab = 276;
constexpr int ShiftKpMinus = 277;
constexpr int ShiftKpPlus = 278;
constexpr int CtrlEsc = 279;
constexpr int CtrlEnter = 280;
constexpr int CtrlBackspace = 281;
constexpr int CtrlPrtSc = 282;
constexpr int CtrlHome = 283;
constexpr int CtrlPgUp = 284;
constexpr int CtrlLeft = 285;
constexpr int CtrlRight = 286;
constexpr int CtrlEnd = 287;
constexpr int CtrlPgDn = 288;
constexpr int ShiftSpace = 289;
constexpr int CtrlSpace = 290;

/// F1 to F12: 2049 to 2060.
constexpr int F(int n) { return 2048 + n; }
/// Shift+F1 to Shift+F10: 3585 to 3594.
constexpr int ShiftF(int n) { return 3584 + n; }
/// Ctrl+F1 to Ctrl+F10: 2561 to 2570.
constexpr int CtrlF(int n) { return 2560 + n; }
/// Alt+F1 to Alt+F10: 3073 to 3082.
constexpr int AltF(int n) { return 3072 + n; }
/// Ctrl+letter: 512 plus the capital letter's code.
constexpr int Ctrl(char letter) { return 512 + to_upper(letter); }
/// Alt+letter or Alt+digit: 1024 plus the character's code.
constexpr int Alt(char c) { return 1024 + to_upper(c); }

/// Ctrl+Break. Never reaches a procedure: the next wait for a key shows the
/// stop box "Ctrl-Break" instead.
constexpr int CtrlBreak = 0x7FFF;

/// Not keys: what the mouse did, for the screens that take it
/// (Screen::read_input), in screen rows and columns counted from 1.
/// A notch of the wheel, away from the user (up) or towards.
constexpr int WheelUp = 0x10001;
constexpr int WheelDown = 0x10002;
/// The rows (or lines) a notch moves, as that many arrow keys.
constexpr int WheelRows = 3;
/// The terminal now shows another number of rows (25, or 24 on a terminal
/// of 24 rows): a screen that lays itself out for them does so again.
constexpr int Resized = 0x10003;
/// A press of the first mouse button on a cell.
constexpr int Click(int row, int col) { return 0x20000 + row * 256 + col; }
constexpr bool is_click(int code) { return code > 0x20000 && code < 0x20000 + 256 * 256; }
constexpr int click_row(int code) { return (code - 0x20000) / 256; }
constexpr int click_col(int code) { return (code - 0x20000) % 256; }
/// What Screen::read_input gives besides keys.
constexpr bool event(int code) { return code == WheelUp || code == WheelDown || code == Resized || is_click(code); }

/// A printable character: its code page 437 code, 32 to 254.
constexpr bool printable(int code) { return code >= 32 && code <= 254; }
/// What the list field of a table takes as a character key: the whole byte
/// range from the blank up, so one code beyond the printable ones.
constexpr bool character(int code) { return printable(code) || code == 255; }

}  // namespace key
