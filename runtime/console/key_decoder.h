// Terminal input bytes to PC key codes.
//
// A pure state machine: bytes go in through feed(), events come out of take(). It accepts the
// legacy encodings (C0 bytes, CSI and SS3 sequences), xterm's modifyOtherKeys form
// `CSI 27;m;code~` and the kitty form `CSI code;m u`, and UTF-8 text, which it converts to code
// page 850. Garbage and unknown sequences are dropped whole; nothing ever stalls the stream
// except a sequence still arriving, which expire() settles once the caller's wait has passed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace rt {

class KeyDecoder {
  public:
    struct Event {
        enum class Kind {
            Key,         // `code` is a key code of keys.h (or a printable 32-255)
            CtrlBreak,   // Ctrl-C in any encoding
            Suspend,     // Ctrl-Z in any encoding
            Rejected,    // a typed character code page 850 lacks (the console beeps)
            KittyReply,  // the terminal answered the kitty keyboard query
            DeviceReply  // the terminal answered the primary device attributes query
        };
        Kind kind = Kind::Key;
        int code = 0;
        bool operator==(const Event&) const = default;
    };

    // What a partly received input still waits for.
    enum class Pending {
        None,     // nothing held back
        Escape,   // ESC (or ESC ESC) that becomes Esc (Ctrl-Esc) if nothing follows soon
        Sequence  // an incomplete sequence or UTF-8 character
    };

    void feed(std::string_view bytes);
    void feed(char byte);
    // Settles held-back input after the wait: a lone ESC is Esc, ESC ESC is Ctrl-Esc, an
    // incomplete sequence or character is dropped.
    void expire();
    Pending pending() const;

    bool has_event() const { return !events_.empty(); }
    const Event& peek() const { return events_.front(); }
    Event take();

  private:
    enum class State { Ground, Esc, EscEsc, Csi, CsiBracket, CsiSkip, Ss3, Utf8 };

    void ground(unsigned char b);
    void finish_csi(unsigned char final_byte);
    void finish_ss3(unsigned char final_byte);
    void finish_utf8();
    void emit_key(int code) { events_.push_back({Event::Kind::Key, code}); }
    void emit(Event::Kind kind, int code = 0) { events_.push_back({kind, code}); }
    // A character key with its modifier bits (1 Shift, 2 Alt, 4 Ctrl), from the kitty or
    // modifyOtherKeys encodings.
    void modified_char(std::uint32_t code, int mods);
    void typed_char(char32_t c);
    // Back to reading afresh: nothing held, no Alt prefix.
    void reset() {
        state_ = State::Ground;
        seq_.clear();
        alt_prefix_ = false;
    }

    State state_ = State::Ground;
    bool alt_prefix_ = false;  // a CSI or SS3 introduced by ESC ESC (Alt held)
    std::string seq_;          // parameter and intermediate bytes of a CSI, or UTF-8 bytes
    int utf8_need_ = 0;
    std::deque<Event> events_;
};

}  // namespace rt
