// The key decoder's state machine. Invariant: between calls, every byte fed so far has either
// produced its events or is held in `seq_` (with `state_` saying what it waits for); no byte is
// ever held beyond the next expire().
#include "runtime/console/key_decoder.h"

#include <array>
#include <optional>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/core/cp850.h"

namespace rt {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::size_t kMaxSequence = 32;

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// The parameters of a CSI sequence: numbers separated by ';', each with ':' sub-parameters.
// An empty field is absent (nullopt).
using Param = std::vector<std::optional<std::uint32_t>>;

std::vector<Param> parse_params(std::string_view s) {
    std::vector<Param> params(1, Param(1));
    for (char c : s) {
        if (c == ';') {
            params.emplace_back(1);
        } else if (c == ':') {
            params.back().emplace_back();
        } else if (c >= '0' && c <= '9') {
            auto& v = params.back().back();
            std::uint32_t n = v.value_or(0);
            v = n > 100000000u ? n : n * 10 + static_cast<std::uint32_t>(c - '0');
        }
    }
    return params;
}

std::uint32_t param(const std::vector<Param>& p, std::size_t i, std::uint32_t dflt,
                    std::size_t sub = 0) {
    if (i >= p.size() || sub >= p[i].size() || !p[i][sub]) return dflt;
    return *p[i][sub];
}

// Modifier bits of a modifier parameter m (m - 1 carries the bits; 1 or absent is none).
int mods_of(std::uint32_t m) {
    return m >= 1 ? static_cast<int>((m - 1) & 0x7) : 0;
}

// Keys of the `CSI n ~` form, plain and with Ctrl. A function key is the same key with any
// modifier.
struct TildeKey {
    std::uint32_t n;
    int key;
    int ctrl_key;
};
constexpr std::array<TildeKey, 20> kTildeKeys{{
    {1, key::Home, key::CtrlHome},
    {2, key::Ins, key::Ins},
    {3, key::Del, key::Del},
    {4, key::End, key::CtrlEnd},
    {5, key::PgUp, key::CtrlPgUp},
    {6, key::PgDn, key::CtrlPgDn},
    {7, key::Home, key::CtrlHome},
    {8, key::End, key::CtrlEnd},
    {11, key::F1, key::F1},
    {12, key::F2, key::F2},
    {13, key::F3, key::F3},
    {14, key::F4, key::F4},
    {15, key::F5, key::F5},
    {17, key::F6, key::F6},
    {18, key::F7, key::F7},
    {19, key::F8, key::F8},
    {20, key::F9, key::F9},
    {21, key::CtrlEsc, key::CtrlEsc},  // F10: the fallback for Ctrl-Esc
    {23, key::F11, key::F11},
    {24, key::F12, key::F12},
}};

// Kitty's keypad keys (reported in `CSI code u` form): a character, or a key with its Ctrl form.
struct KeypadKey {
    std::uint32_t code;
    int key;
    int ctrl_key;
};
constexpr std::array<KeypadKey, 18> kKeypadKeys{{
    {57409, '.', 0},
    {57410, '/', 0},
    {57411, '*', 0},
    {57412, '-', 0},
    {57413, '+', 0},
    {57414, key::Enter, key::CtrlEnter},
    {57415, '=', 0},
    {57416, ',', 0},
    {57417, key::Left, key::CtrlLeft},
    {57418, key::Right, key::CtrlRight},
    {57419, key::Up, key::CtrlUp},
    {57420, key::Down, key::CtrlDown},
    {57421, key::PgUp, key::CtrlPgUp},
    {57422, key::PgDn, key::CtrlPgDn},
    {57423, key::Home, key::CtrlHome},
    {57424, key::End, key::CtrlEnd},
    {57425, key::Ins, key::Ins},
    {57426, key::Del, key::Del},
}};
constexpr std::uint32_t kKeypad0 = 57399;

// The cursor keys' finals, alike after CSI and SS3; 0 for any other final.
int cursor_key(unsigned char f) {
    switch (f) {
        case 'A':
            return key::Up;
        case 'B':
            return key::Down;
        case 'C':
            return key::Right;
        case 'D':
            return key::Left;
        case 'H':
            return key::Home;
        case 'F':
            return key::End;
        default:
            return 0;
    }
}

// F1-F4 as the finals `SS3 P`-`SS3 S` and `CSI 1;m P`-`CSI 1;m S` give them; 0 for others.
int pf_key(unsigned char f) {
    return f >= 'P' && f <= 'S' ? key::function_key(1 + (f - 'P')) : 0;
}

// What a key is with Ctrl held: the cursor keys, Home, End, PgUp, PgDn and Enter have Ctrl
// forms, the others stay.
int with_ctrl(int k) {
    switch (k) {
        case key::Home:
            return key::CtrlHome;
        case key::End:
            return key::CtrlEnd;
        case key::Up:
            return key::CtrlUp;
        case key::Down:
            return key::CtrlDown;
        case key::Left:
            return key::CtrlLeft;
        case key::Right:
            return key::CtrlRight;
        case key::PgUp:
            return key::CtrlPgUp;
        case key::PgDn:
            return key::CtrlPgDn;
        case key::Enter:
            return key::CtrlEnter;
        default:
            return k;
    }
}

// SS3 finals: cursor keys, F1-F4, keypad Enter and the application keypad's characters.
int ss3_key(unsigned char f) {
    if (const int k = cursor_key(f)) return k;
    if (const int k = pf_key(f)) return k;
    switch (f) {
        case 'M':
            return key::Enter;
        case 'X':
            return '=';
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'l':
            return ',';
        case 'm':
            return '-';
        case 'n':
            return '.';
        case 'o':
            return '/';
        default:
            if (f >= 'p' && f <= 'y') return '0' + (f - 'p');
            return 0;
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) feed(c);
}

void KeyDecoder::feed(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    switch (state_) {
        case State::Ground:
            ground(b);
            return;
        case State::Esc:
            if (b == '[') {
                state_ = State::Csi;
            } else if (b == 'O') {
                state_ = State::Ss3;
            } else if (b == kEsc) {
                state_ = State::EscEsc;
            } else if (b >= 0x80) {
                // Alt with a non-ASCII character: the character alone.
                reset();
                ground(b);
            } else {
                reset();
                modified_char(b == 0x0D ? 13 : b, kAlt);
            }
            return;
        case State::EscEsc:
            if (b == '[' || b == 'O') {
                alt_prefix_ = true;
                state_ = b == '[' ? State::Csi : State::Ss3;
            } else {
                reset();
                emit_key(key::CtrlEsc);  // Alt-Esc
                feed(byte);
            }
            return;
        case State::Csi:
            if (b == '[' && seq_.empty()) {
                state_ = State::CsiBracket;  // the Linux console's F1-F5: CSI [ A-E
            } else if ((b >= 0x40 && b <= 0x7E) ||
                       (b == '$' && !seq_.empty() && seq_.back() >= '0' && seq_.back() <= '9')) {
                // rxvt ends its shifted keys with '$', an intermediate byte elsewhere.
                finish_csi(b);
            } else if (b >= 0x20 && b <= 0x3F) {
                seq_.push_back(static_cast<char>(b));
                if (seq_.size() > kMaxSequence) state_ = State::CsiSkip;
            } else {
                // Not part of a sequence: drop what came so far, read the byte afresh.
                reset();
                ground(b);
            }
            return;
        case State::CsiBracket:
            reset();
            if (b >= 'A' && b <= 'E') {
                emit_key(key::function_key(1 + (b - 'A')));
            } else {
                ground(b);
            }
            return;
        case State::CsiSkip:
            if (b >= 0x20 && b <= 0x3F) return;
            reset();
            if (b < 0x40 || b > 0x7E) ground(b);
            return;
        case State::Ss3:
            if ((b >= '0' && b <= '9') || b == ';') {
                if (seq_.size() < kMaxSequence) seq_.push_back(static_cast<char>(b));
            } else if (b >= 0x40 && b <= 0x7E) {
                finish_ss3(b);
            } else {
                reset();
                ground(b);
            }
            return;
        case State::Utf8:
            if ((b & 0xC0) != 0x80) {
                reset();
                ground(b);
                return;
            }
            seq_.push_back(static_cast<char>(b));
            if (--utf8_need_ == 0) finish_utf8();
            return;
    }
}

void KeyDecoder::ground(unsigned char b) {
    switch (b) {
        case kEsc:
            state_ = State::Esc;
            return;
        case 0x0D:
            emit_key(key::Enter);
            return;
        case 0x0A:
            emit_key(key::CtrlEnter);
            return;  // Ctrl-J
        case 0x09:
            emit_key(key::Tab);
            return;
        case 0x08:
        case 0x7F:
            emit_key(key::Backspace);
            return;
        case 0x03:
            emit(Event::Kind::CtrlBreak);
            return;
        case 0x1A:
            emit(Event::Kind::Suspend);
            return;
        default:
            break;
    }
    if (b >= 0x01 && b <= 0x1A) {
        // Ctrl with a letter (those above have roles of their own).
        emit_key(key::ctrl_letter(static_cast<char>('A' + b - 1)));
        return;
    }
    if (b < 0x20) return;  // other control bytes mean nothing here
    if (b < 0x80) {
        typed_char(b);
        return;
    }
    int need = b >= 0xC2 && b <= 0xDF   ? 1
               : b >= 0xE0 && b <= 0xEF ? 2
               : b >= 0xF0 && b <= 0xF4 ? 3
                                        : 0;
    if (need == 0) return;  // a stray continuation byte or an invalid lead byte
    state_ = State::Utf8;
    seq_.assign(1, static_cast<char>(b));
    utf8_need_ = need;
}

void KeyDecoder::finish_utf8() {
    const std::string bytes = seq_;
    reset();
    char32_t c = 0;
    if (decode_utf8(bytes, 0, c) != bytes.size()) return;  // overlong or invalid
    typed_char(c);
}

void KeyDecoder::finish_csi(unsigned char f) {
    const std::string body = seq_;
    const bool alt = alt_prefix_;
    reset();

    if (!body.empty() && body[0] == '?') {
        if (f == 'u') emit(Event::Kind::KittyReply);
        if (f == 'c') emit(Event::Kind::DeviceReply);
        return;
    }
    // Other private markers (device replies such as `CSI > ... c`) and intermediates: not keys.
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) return;
    for (char c : body)
        if (c < 0x30) return;

    const auto p = parse_params(body);
    int mods = mods_of(param(p, 1, 1)) | (alt ? kAlt : 0);
    const bool ctrl = (mods & kCtrl) != 0;

    if (const int k = cursor_key(f)) return emit_key(ctrl ? with_ctrl(k) : k);
    if (const int k = pf_key(f)) return emit_key(k);
    if (f >= 'a' && f <= 'd' && body.empty()) {
        // rxvt's cursor keys with Shift: the keys themselves.
        return emit_key(cursor_key(static_cast<unsigned char>(f - 'a' + 'A')));
    }
    switch (f) {
        case 'Z':
            emit_key(key::ShiftTab);
            return;
        case '^':  // rxvt: the `CSI n ~` keys with Ctrl, and with Ctrl and Shift
        case '@':
            mods |= kCtrl;
            [[fallthrough]];
        case '$':  // rxvt: with Shift
        case '~': {
            const std::uint32_t n = param(p, 0, 0);
            const bool with_ctrl_held = (mods & kCtrl) != 0;
            if (n == 27 && f == '~') {
                // xterm modifyOtherKeys: CSI 27 ; m ; code ~
                modified_char(param(p, 2, 0), mods);
                return;
            }
            for (const auto& k : kTildeKeys)
                if (k.n == n) emit_key(with_ctrl_held ? k.ctrl_key : k.key);
            return;
        }
        case 'u': {
            if (param(p, 1, 1, 1) == 3) return;  // a key release
            const std::uint32_t code = param(p, 0, 0);
            if (code >= kKeypad0 && code < kKeypad0 + 10) {
                emit_key('0' + static_cast<int>(code - kKeypad0));
                return;
            }
            for (const auto& k : kKeypadKeys) {
                if (k.code == code) {
                    emit_key(ctrl && k.ctrl_key ? k.ctrl_key : k.key);
                    return;
                }
            }
            modified_char(code, mods);
            return;
        }
        default:
            return;  // focus and other reports: nothing for the screens
    }
}

void KeyDecoder::finish_ss3(unsigned char f) {
    const std::string body = seq_;
    const bool alt = alt_prefix_;
    reset();
    // A modifier may come as `SS3 m X` or `SS3 1;m X`; Ctrl counts for the cursor keys.
    const auto p = parse_params(body);
    const int mods = mods_of(p.size() > 1 ? param(p, 1, 1) : param(p, 0, 1)) | (alt ? kAlt : 0);
    if (f >= 'a' && f <= 'd') {
        // rxvt's cursor keys with Ctrl.
        emit_key(with_ctrl(cursor_key(static_cast<unsigned char>(f - 'a' + 'A'))));
        return;
    }
    const int k = ss3_key(f);
    if (k != 0) emit_key(mods & kCtrl ? with_ctrl(k) : k);
}

void KeyDecoder::modified_char(std::uint32_t code, int mods) {
    const bool ctrl = (mods & kCtrl) != 0;
    const bool alt = (mods & kAlt) != 0;
    const bool shift = (mods & kShift) != 0;
    switch (code) {
        case 27:
            emit_key(ctrl || alt ? key::CtrlEsc : key::Esc);
            return;
        case 13:
            emit_key(ctrl ? key::CtrlEnter : key::Enter);
            return;
        case 9:
            emit_key(shift ? key::ShiftTab : key::Tab);
            return;
        case 8:
        case 127:
            emit_key(key::Backspace);
            return;
        default:
            break;
    }
    if (ctrl) {
        // Ctrl with a letter is that letter's control byte, read as if it had come alone (so
        // Ctrl-C is Ctrl-Break however it comes); Ctrl-[ is Esc; others mean nothing here.
        const std::uint32_t c = code >= 'A' && code <= 'Z' ? code + 32 : code;
        if (c >= 'a' && c <= 'z') {
            ground(static_cast<unsigned char>(c & 0x1F));
        } else if (c == '[') {
            emit_key(key::Esc);
        }
        return;
    }
    if (code < 0x20) {
        // A control byte (Alt held, or as a key code): read as if it had come alone, so that
        // Ctrl-C is Ctrl-Break however it comes.
        ground(static_cast<unsigned char>(code));
        return;
    }
    if (alt) {
        // Alt with a letter or digit is a key of its own; with other characters it gives
        // nothing on the PC.
        if (code >= 'a' && code <= 'z') emit_key(key::alt_letter(static_cast<char>(code)));
        if (code >= 'A' && code <= 'Z') emit_key(key::alt_letter(static_cast<char>(code)));
        if (code >= '0' && code <= '9') emit_key(key::alt_digit(static_cast<char>(code)));
        return;
    }
    if (shift && code >= 'a' && code <= 'z') code -= 32;
    typed_char(static_cast<char32_t>(code));
}

void KeyDecoder::typed_char(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return;  // controls are not text
    if (c >= 0xE000 && c <= 0xF8FF) return;  // private use: the kitty's functional keys
    const int b = unicode_to_cp850(c);
    if (b < 0x20) {
        emit(Event::Kind::Rejected, static_cast<int>(c));
        return;
    }
    emit_key(b);
}

void KeyDecoder::expire() {
    if (state_ == State::Esc) emit_key(key::Esc);
    if (state_ == State::EscEsc) emit_key(key::CtrlEsc);
    reset();
}

KeyDecoder::Pending KeyDecoder::pending() const {
    switch (state_) {
        case State::Ground:
            return Pending::None;
        case State::Esc:
        case State::EscEsc:
            return Pending::Escape;
        default:
            return Pending::Sequence;
    }
}

KeyDecoder::Event KeyDecoder::take() {
    Event e = events_.front();
    events_.pop_front();
    return e;
}

}  // namespace rt
