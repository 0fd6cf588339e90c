// The stop prompt, the device-error prompt, and Ctrl-Break before a key wait.
#include <gtest/gtest.h>

#include <string>

#include "runtime/console/keys.h"
#include "runtime/screen/window.h"
#include "tests/support/screen_test.h"

namespace rt {
namespace {

using test::Ending;
namespace k = key;

using StopPrompt = test::ScreenTest;

// The prompt's rows on the screen: the message on row 12, the keys on row 14.
std::string message_row(const ScriptedConsole& con) {
    // Reads the snapshot because the prompt puts the covered cells back when it returns; by then
    // the live row no longer shows it.
    return con.snapshot_row_text(12);
}
std::string keys_row(const ScriptedConsole& con) {
    return con.snapshot_row_text(14);
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST_F(StopPrompt, EnterAndCtrlEnterReturnAndRestoreTheScreen) {
    for (int key : {k::Enter, k::CtrlEnter}) {
        test::ScriptedScreen local;
        // An x in every cell makes any cell the prompt fails to put back show up in the comparison
        // below.
        local.con.screen().fill(1, 1, kRows, kCols, 0x1B, 'x');
        ScreenBuffer before = local.con.screen();
        local.con.keys({key});
        EXPECT_EQ(local.run([] { stop_prompt("Cannot Open GRADIO.DAT"); }), Ending::Returned);
        EXPECT_TRUE(contains(local.con.snapshot_row_text(12), "'Cannot Open GRADIO.DAT'"));
        EXPECT_TRUE(contains(local.con.snapshot_row_text(14),
                             "Press Esc to quit program, Enter to continue"));
        // The live screen is compared here, cell by cell with colours, while the prompt's texts
        // above were looked for in the snapshot.
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                ASSERT_EQ(local.con.screen().at(r, c), before.at(r, c));
    }
}

TEST_F(StopPrompt, EscAndCtrlEscEndTheProgram) {
    for (int key : {k::Esc, k::CtrlEsc}) {
        test::ScriptedScreen local;
        local.con.keys({key});
        // Esc does not come back to the caller of stop_prompt(). The run reports the end of the
        // program as ProgramExit instead of Returned.
        EXPECT_EQ(local.run([] { stop_prompt("Error: ACCESS DENIED Changing ES"); }),
                  Ending::ProgramExit);
    }
}

TEST_F(StopPrompt, OtherKeysBeepAndKeepWaiting) {
    // The letter and Down each beep once and leave the prompt open; Enter then answers it without
    // a beep, which makes two.
    con.keys({'a', k::Down, k::Enter});
    EXPECT_EQ(screen.run([] { stop_prompt("x"); }), Ending::Returned);
    EXPECT_EQ(con.beeps(), 2);
}

TEST_F(StopPrompt, MessageIsCutTo46Characters) {
    std::string long_message(50, 'm');
    long_message[45] = 'L';  // the 46th character is the last one shown
    // With no key scripted the run ends at the prompt's wait, which is enough to leave the prompt
    // in the snapshot.
    screen.run([&] { stop_prompt(long_message); });
    std::string row = message_row(con);
    // Fifty characters go in; the closing quote directly after the L shows that the four after it
    // were dropped.
    EXPECT_TRUE(contains(row, "'" + std::string(45, 'm') + "L'")) << row;
    EXPECT_FALSE(contains(row, "mmmmm'm"));
}

TEST_F(StopPrompt, MessageIsCodePage850) {
    // The message is passed in code page 850 bytes, where \xA2 is ó. The snapshot's row text comes
    // back as UTF-8, so the expected text is written that way.
    screen.run([] { stop_prompt("Instituci\xA2n"); });
    EXPECT_TRUE(contains(message_row(con), "'Institución'"));
}

TEST_F(StopPrompt, DrawnAsABoxInTheMiddleOfTheScreen) {
    screen.run([] { stop_prompt("Ctrl-Break"); });
    const std::string top = con.snapshot_row_text(10);
    // The corner is the first thing on row 10 that is not blank. With the bottom edge on row 16
    // the box is seven rows high, leaving nine rows above it and nine below.
    EXPECT_EQ(top.find("╔"), top.find_first_not_of(' '));
    EXPECT_TRUE(contains(con.snapshot_row_text(16), "╚"));
    EXPECT_TRUE(contains(keys_row(con), "║"));
    EXPECT_EQ(con.snapshot_attr(12, 40), 0x4E);
    EXPECT_FALSE(con.cursor_visible());
}

TEST_F(StopPrompt, DeviceErrorPromptRetryOrAbandon) {
    // Starts false, so that the true expected after Enter can only come from the prompt.
    bool retry = false;
    con.keys({k::Enter});
    EXPECT_EQ(screen.run([&] { retry = device_error_prompt("NO SPACE LEFT ON DEVICE"); }),
              Ending::Returned);
    EXPECT_TRUE(retry);
    EXPECT_TRUE(contains(message_row(con), "'NO SPACE LEFT ON DEVICE'"));
    EXPECT_TRUE(contains(keys_row(con), "Press Enter to retry, Esc to abandon"));
    // The same variable still holds true here, so the false after Esc is the prompt's answer too.
    // Esc returns to the caller in this prompt, whereas in stop_prompt() it ends the program.
    con.keys({k::Esc});
    EXPECT_EQ(screen.run([&] { retry = device_error_prompt("BROKEN PIPE"); }), Ending::Returned);
    EXPECT_FALSE(retry);
}

TEST_F(StopPrompt, DeviceErrorPromptWithoutRetryOffersNone) {
    for (const int answer : {k::Enter, k::Esc}) {
        bool retry = true;
        con.keys({answer});
        // The last argument, false, takes the retry away: both keys then return false, and the key
        // row changes its wording to match.
        screen.run(
            [&] { retry = device_error_prompt("PRINTER COMMAND FAILED", "Printer |lp", false); });
        EXPECT_FALSE(retry);
        EXPECT_TRUE(contains(keys_row(con), "Press Enter or Esc to go on")) << keys_row(con);
        EXPECT_FALSE(contains(keys_row(con), "retry"));
    }
}

TEST_F(StopPrompt, DeviceErrorPromptNamesTheDeviceAboveTheReason) {
    con.keys({k::Esc});
    screen.run([] { device_error_prompt("BROKEN PIPE", "Printer |lp -d caf\x82"); });
    EXPECT_TRUE(contains(con.snapshot_row_text(11), "Printer |lp -d café"))
        << con.snapshot_row_text(11);
    EXPECT_TRUE(contains(message_row(con), "'BROKEN PIPE'"));
    // A long name is cut inside the frame.
    con.keys({k::Esc});
    // Eighty characters are cut to 50. With one blank on each side they exactly fill the space
    // between the frame's edges.
    screen.run([] { device_error_prompt("BROKEN PIPE", std::string(80, 'n')); });
    const std::string row = con.snapshot_row_text(11);
    EXPECT_TRUE(contains(row, "║ " + std::string(50, 'n') + " ║")) << row;
}

// A window with a single one-character entry bound to var, which must outlive the window because
// the entry writes to it. It covers rows 1 to 5, clear of the prompt's rows 10 to 16.
WindowSpec entry_window(char* var) {
    WindowSpec s;
    s.row = 1;
    s.col = 1;
    s.rows = 5;
    s.cols = 20;
    s.color = 0x1B;
    s.elements = {stop_entry(2, 2, var)};
    return s;
}

TEST_F(StopPrompt, CtrlBreakRaisedBeforeAWaitShowsThePromptFirst) {
    char v = ' ';
    Window w(entry_window(&v));
    // Raises the flag without queuing a key. accept() meets the flag before it reads anything, so
    // the prompt takes the first Enter and the entry gets only what follows.
    con.raise_ctrl_break();
    con.keys({k::Enter});  // answers the prompt
    // Runs when the entry looks for its first key; by then the prompt must be gone from the live
    // screen.
    con.then([&] { EXPECT_FALSE(contains(con.row_text(12), "Ctrl-Break")); });
    con.keys({'z', k::Enter});  // then the entry
    EXPECT_EQ(screen.run([&] { w.accept(); }), Ending::Returned);
    EXPECT_EQ(v, 'z');
    EXPECT_EQ(w.keycode(), k::Enter);
}

TEST_F(StopPrompt, CtrlBreakWhileWaitingShowsThePromptWithCtrlBreak) {
    char v = ' ';
    Window w(entry_window(&v));
    con.keys({'a'});
    // Here Ctrl-Break comes as a step of the script, after the entry has taken the a. The prompt
    // opens from inside accept(), so its Esc ends the program and accept() does not return.
    con.ctrl_break();
    con.then([&] { EXPECT_TRUE(contains(con.row_text(12), "'Ctrl-Break'")) << con.row_text(12); });
    con.keys({k::Esc});
    EXPECT_EQ(screen.run([&] { w.accept(); }), Ending::ProgramExit);
}

}  // namespace
}  // namespace rt
