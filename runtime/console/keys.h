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
constexpr int CtrlPgUp = 284;
constexpr int CtrlPgDn = 288;
// Not a key: the console's Ctrl-Break signal, seen by the engine before it waits for a key.
constexpr int CtrlBreak = 300;
}  // namespace rt::key
