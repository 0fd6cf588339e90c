// The accept rules, each shown on a small window: a row of stops, a key script, and the stop and
// key code every accept() ends with.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"
#include "tests/support/screen_test.h"

namespace rt {
namespace {

using test::Ending;
namespace k = key;

// One accept's result.
struct Step {
    // A step written with two values expects choice 0, meaning that no menu item was chosen.
    int field, keycode, choice = 0;
    bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << "{" << s.field << ", " << s.keycode << ", " << s.choice << "}";
}

// A window with one stop per letter of `layout`: Z zero-width, E entry, M menu (UNO, DOS, TRES),
// P pause, L list (three filled rows of five). Stops are on row 1 + index.
struct StopsWindow {
    // Entry stops point at the element with their own index, so a layout can have at most 16
    // letters.
    std::array<char, 16> entries{};
    Text<32> menu_var;
    int sel_row = 1;
    int filled = 3;
    // Declared last so that the window is destroyed before the variables its stops point to. Those
    // pointers, and the list's captured `this`, also mean that a StopsWindow must not be moved.
    std::unique_ptr<Window> w;

    explicit StopsWindow(const std::string& layout) {
        entries.fill(' ');
        WindowSpec desc;
        desc.row = 1;
        desc.col = 1;
        desc.rows = 20;
        desc.cols = 60;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            // Rows count from 1 like the stops, so the letter at index 0 is stop 1 on row 1, and
            // the field numbers in a trace can be read straight off the layout.
            int row = static_cast<int>(i) + 1;
            switch (layout[i]) {
                case 'Z':
                    desc.elements.push_back(stop_zero(row, 1));
                    break;
                case 'E':
                    desc.elements.push_back(stop_entry(row, 2, &entries[i]));
                    break;
                case 'M':
                    desc.elements.push_back(stop_menu(
                        row, 30, &menu_var,
                        {{10, 30, "UNO", 0x1B}, {11, 30, "DOS", 0x1B}, {12, 30, "TRES", 0x1B}}));
                    break;
                case 'P':
                    desc.elements.push_back(stop_pause(row, 1));
                    break;
                case 'L':
                    // The list covers rows 14 to 18 and columns 40 to 49, away from the stops' own
                    // rows. The lambda reports three filled rows of the five.
                    desc.elements.push_back(stop_list(ListSpec{
                        14, 5, 40, 10, {{40, 10, 0x71}}, &sel_row, [this] { return filled; }}));
                    break;
            }
        }
        w = std::make_unique<Window>(std::move(desc));
    }
};

struct AcceptCase {
    const char* name;
    std::string layout;
    // Keys armed on the window before its first accept. An armed key ends the accept at the stop
    // where it is pressed, even at one that would otherwise ignore it.
    std::vector<int> armed;
    // The whole script, queued before the first accept. One accept may use several keys or, at a
    // zero-width stop, none.
    std::vector<int> keys;
    std::vector<Step> trace;  // one entry per accept() until the script runs out
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const AcceptCase& c, std::ostream* os) {
    *os << c.name;
}

class AcceptRules : public test::ScreenTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(AcceptRules, EachAcceptEndsWhereTheRuleSays) {
    const AcceptCase& c = GetParam();
    for (int key : c.keys) con.keys({key});
    StopsWindow sw(c.layout);
    for (int key : c.armed) sw.w->arm(key);
    std::vector<Step> trace;
    Ending end = screen.run([&] {
        // Zero-width stops return without waiting for a key, so a wrong rule could loop without
        // using up the script. The limit of 20 stops that, and the run then ends as Returned,
        // which fails the check below.
        for (int i = 0; i < 20; ++i) {
            sw.w->accept();
            // Reached only when accept() returns. The accept that finds the script empty leaves
            // the run from inside, so it adds no step.
            trace.push_back({sw.w->field(), sw.w->keycode(), sw.w->choice()});
        }
    });
    EXPECT_EQ(end, Ending::ScriptExhausted);
    EXPECT_EQ(trace, c.trace);
}

const int Enter = k::Enter, Esc = k::Esc;

// Going back happens inside one accept. With EZE and Enter, Esc, Enter, the first Enter ends stop
// 1 and stop 2 reports at once with the same key. Esc at stop 3 then skips the zero-width stop,
// which never asked for a key, and waits at stop 1, where the second Enter gives {1, Enter}. A
// menu or list differs: its Esc goes to the stop just before, even a zero-width one, which reports
// {2, Esc} at once. In the menu cases choice counts items from 1, so Down and Enter choose 2,
// while an armed key leaves it at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptRules,
    ::testing::Values(
        AcceptCase{"ZeroWidthReportsAtOnceWithNoKeyYet", "ZZE", {}, {}, {{1, 0}, {2, 0}}},
        AcceptCase{"EntryEndsWhenLeftForward",
                   "EEE",
                   {},
                   {'x', Enter, k::Tab, k::Down},
                   {{1, Enter}, {2, k::Tab}, {3, k::Down}}},
        AcceptCase{"ForwardPastTheLastStopStaysOnIt",
                   "ZE",
                   {},
                   {Enter, Enter},
                   {{1, 0}, {2, Enter}, {2, Enter}}},
        AcceptCase{"ZeroWidthKeepsTheLastKey", "EZE", {}, {k::Tab}, {{1, k::Tab}, {2, k::Tab}}},
        AcceptCase{"EntryBackGoesToTheNearestStopThatAsked",
                   "EZE",
                   {},
                   {Enter, Esc, Enter},
                   {{1, Enter}, {2, Enter}, {1, Enter}, {2, Enter}}},
        AcceptCase{"EntryBackWithNoneAskedGoesToStopOne", "ZE", {}, {Esc}, {{1, 0}, {1, Esc}}},
        AcceptCase{"ShiftTabAndUpAlsoMoveBackFromAnEntry",
                   "EE",
                   {},
                   {Enter, k::ShiftTab, Enter, k::Up, Enter},
                   {{1, Enter}, {1, Enter}, {1, Enter}}},
        AcceptCase{"MenuEscGoesToTheStopJustBefore",
                   "EZM",
                   {},
                   {Enter, Esc},
                   {{1, Enter}, {2, Enter}, {2, Esc}}},
        AcceptCase{"MenuChoiceEndsAndStaysOnTheLastStop",
                   "ZM",
                   {},
                   {k::Down, Enter, Enter},
                   {{1, 0}, {2, Enter, 2}, {2, Enter, 2}}},
        AcceptCase{"PauseHandsAnyOtherKeyOver",
                   "ZP",
                   {},
                   {'q', k::PgDn},
                   {{1, 0}, {2, 'q'}, {2, k::PgDn}}},
        AcceptCase{"PauseEnterEndsAndMovesForward", "PE", {}, {Enter}, {{1, Enter}}},
        AcceptCase{"PauseEscAndUpGoBackToTheNearestAsked",
                   "EZP",
                   {},
                   {Enter, Esc, Enter, k::Up, Enter},
                   {{1, Enter}, {2, Enter}, {1, Enter}, {2, Enter}, {1, Enter}, {2, Enter}}},
        AcceptCase{"PauseBackWithNoneAskedReachesStopOne", "ZP", {}, {k::Up}, {{1, 0}, {1, k::Up}}},
        AcceptCase{"ArmedKeyEndsAtTheEntryAndStaysThere",
                   "EE",
                   {k::CtrlEsc},
                   {k::CtrlEsc, Enter},
                   {{1, k::CtrlEsc}, {1, Enter}}},
        AcceptCase{"ArmedKeyEndsTheMenuWithoutAChoice",
                   "M",
                   {k::CtrlEnter},
                   {k::Down, k::CtrlEnter},
                   {{1, k::CtrlEnter, 0}}},
        AcceptCase{"ArmedKeyEndsAPause", "P", {'z'}, {'z'}, {{1, 'z'}}},
        AcceptCase{"UnarmedControlKeysAreIgnoredByAnEntry",
                   "E",
                   {},
                   {k::CtrlEsc, k::PgDn, Enter},
                   {{1, Enter}}},
        AcceptCase{"ListEscGoesToTheStopJustBefore",
                   "EZL",
                   {},
                   {Enter, Esc},
                   {{1, Enter}, {2, Enter}, {2, Esc}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rt
