// Test support for the look-ups and the detail form: small guides in a temporary folder, a
// scripted console with a manual clock, and read-back in window coordinates.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "runtime/console/scripted_console.h"
#include "runtime/core/clock.h"
#include "runtime/isam/fixture.h"

namespace lookup_test {

// `s` written `n` times: a row of repeated frame or bar characters in expected screen text.
inline std::string rep(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// An operator with a call sign and a name; the suffix and zone follow from the call sign.
inline GradioRecord op(std::string_view senal, std::string_view nombres) {
    GradioRecord r{};
    r = GradioRecord{};
    r.LIC = 1;
    r.SENAL = senal;
    r.SUFIJO = senal.size() > 3 ? senal.substr(3) : std::string_view();
    r.ZONA = senal.size() > 2 ? senal.substr(2, 1) : std::string_view();
    r.NOMBRES = nombres;
    r.VENCI = 80000;
    return r;
}

// `n` operators CE1AAA, CE1AAB, ... with names "OPERADOR 001" ..., in call-sign order.
inline std::vector<GradioRecord> numbered(int n) {
    std::vector<GradioRecord> v;
    for (int i = 0; i < n; ++i) {
        std::string s = "CE1AA";
        s[3] = static_cast<char>('A' + i / 26);
        s += static_cast<char>('A' + i % 26);
        char name[32];
        std::snprintf(name, sizeof name, "OPERADOR %03d", i + 1);
        v.push_back(op(s, name));
    }
    return v;
}

// PC colour reversed as the bar shows it: foreground and background exchanged, blink kept,
// intensity dropped from the new background.
inline int reversed(int a) {
    return (a & 0x80) | ((a & 0x07) << 4) | ((a >> 4) & 0x07);
}

class GuideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_state();
        rt::set_clock(&clock);
        rt::set_console(&con);
    }
    void TearDown() override {
        GRADIO.close();
        rt::set_console(nullptr);
        rt::set_clock(nullptr);
    }

    void guide(const std::vector<GradioRecord>& records) {
        rt::write_fixture(gradio_layout(), dir.path(), records);
        GRADIO.set_directory(dir.path());
        GRADIO.open();
        ASSERT_EQ(GRADIO.error_number(), 0) << GRADIO.error_text();
    }

    // Runs a procedure until it returns (true) or the script runs out (false).
    static bool run(void (*procedure)()) {
        try {
            procedure();
            return true;
        } catch (const rt::ScriptExhausted&) {
            return false;
        }
    }

    // Read-back of the screen as the program last waited, in coordinates of a window at
    // (top, left); `top`/`left` are set by each test to the window it looks at.
    std::string w(int row, int col, int len) const {
        return con.snapshot_text(top + row - 1, left + col - 1, len);
    }
    int wattr(int row, int col) const { return con.snapshot_attr(top + row - 1, left + col - 1); }
    // The text of list row `i` (1..13) between two window columns.
    std::string list(int i, int col, int len) const { return w(3 + i, col, len); }

    // Fills the whole screen with a pattern, as a menu beneath would show.
    void paint_beneath() { con.screen().fill(1, 1, rt::kRows, rt::kCols, 0x1E, 'M'); }

    rt::TempDir dir;
    rt::ManualClock clock;
    rt::ScriptedConsole con{clock};
    int top = 5, left = 16;
};

}  // namespace lookup_test
