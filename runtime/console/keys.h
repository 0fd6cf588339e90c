// Key codes as the screens name them: printable characters are their code page 850 code
// (32-255); the others are PC key codes from 256.
#pragma once

namespace rt::key {
constexpr int Esc = 256;
constexpr int Enter = 257;
constexpr int Backspace = 258;
constexpr int Tab = 259;
constexpr int Home = 261;
constexpr int Up = 262;
constexpr int PgUp = 263;
constexpr int Left = 265;
constexpr int Right = 266;
constexpr int End = 268;
constexpr int Down = 269;
constexpr int PgDn = 270;
constexpr int Ins = 271;
constexpr int Del = 272;
constexpr int ShiftTab = 276;
constexpr int CtrlEsc = 279;
constexpr int CtrlEnter = 280;
constexpr int CtrlHome = 281;
constexpr int CtrlEnd = 282;
constexpr int CtrlUp = 283;
constexpr int CtrlPgUp = 284;
constexpr int CtrlLeft = 285;
constexpr int CtrlRight = 286;
constexpr int CtrlDown = 287;
constexpr int CtrlPgDn = 288;
// Not a key: the console's Ctrl-Break signal, seen by the engine before it waits for a key.
constexpr int CtrlBreak = 300;

// Function keys F1-F12 are 300 + n. F10 never arrives as itself: it is the fallback for
// Ctrl-Esc, which terminals cannot always report.
constexpr int function_key(int n) {
    return 300 + n;
}
constexpr int F1 = function_key(1);
constexpr int F2 = function_key(2);
constexpr int F3 = function_key(3);
constexpr int F4 = function_key(4);
constexpr int F5 = function_key(5);
constexpr int F6 = function_key(6);
constexpr int F7 = function_key(7);
constexpr int F8 = function_key(8);
constexpr int F9 = function_key(9);
constexpr int F11 = function_key(11);
constexpr int F12 = function_key(12);

// Ctrl with a letter, 'A'-'Z' (capital or small alike). Ctrl-C, Ctrl-H, Ctrl-I, Ctrl-J, Ctrl-M
// and Ctrl-Z never arrive as such: they are Ctrl-Break, Backspace, Tab, Ctrl-Enter, Enter and
// the suspend.
constexpr int ctrl_letter(char letter) {
    return 320 + (letter >= 'a' ? letter - 'a' : letter - 'A');
}
// Alt with a letter, 'A'-'Z' (capital or small alike), and Alt with a digit.
constexpr int alt_letter(char letter) {
    return 350 + (letter >= 'a' ? letter - 'a' : letter - 'A');
}
constexpr int alt_digit(char digit) {
    return 380 + (digit - '0');
}
constexpr int CtrlF = ctrl_letter('F');
}  // namespace rt::key
