// Helpers for screen tests: a scripted console and manual clock installed as the program's, a
// runner that reports how a procedure ended, and cell-for-cell comparison with a picture.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/console/scripted_console.h"
#include "runtime/core/clock.h"
#include "runtime/screen/window.h"

namespace rt::test {

// How a procedure run by ScriptedScreen::run ended.
enum class Ending { Returned, ProgramExit, ScriptExhausted };
std::ostream& operator<<(std::ostream& os, Ending e);

// Installs a ScriptedConsole and a ManualClock as rt::console() and rt::clock() for its
// lifetime (and resets the program-wide variables when the data library is linked).
class ScriptedScreen {
  public:
    ScriptedScreen();
    ~ScriptedScreen();
    ScriptedScreen(const ScriptedScreen&) = delete;
    ScriptedScreen& operator=(const ScriptedScreen&) = delete;

    // Runs `procedure` until it returns, ends the program (ProgramExit) or runs out of script.
    Ending run(const std::function<void()>& procedure);

    // How the program ended at a stop prompt in the last run that ended so (status, report).
    ProgramExit exit;
    ManualClock clock;
    ScriptedConsole con{clock};
};

// A fixture for screen tests: `screen.con` is the console, `screen.clock` the clock.
class ScreenTest : public ::testing::Test {
  protected:
    ScriptedScreen screen;
    ScriptedConsole& con = screen.con;
};

// An expected screen: 25 rows of 80 glyphs and 25 rows of 80 colour-map characters, with the
// legend naming the attribute of each map character ('*' matches any attribute).
//
// Text form (one file): line 1 the legend, "a=1B b=1E c=71" (hexadecimal attributes); lines 2-26
// the screen rows in UTF-8 (short rows are padded with blanks); lines 27-51 the colour map
// (a short row repeats its last character to column 80).
struct ScreenPicture {
    std::vector<std::u32string> text;
    std::vector<std::string> colours;
    std::map<char, int> legend;
};

// Parses the text form; throws std::invalid_argument with the line at fault.
ScreenPicture parse_picture(std::string_view content);
// Reads and parses a picture file.
ScreenPicture load_picture(const std::string& path);
// The text form of a screen, with a legend made from the attributes it uses (a, b, c, ...);
// for writing a new fixture, which must then be checked against the description by eye.
std::string picture_text(const ScreenBuffer& screen);

// Compares a screen with a picture cell for cell; on failure lists the first differing cells
// (row, column, expected and actual glyph and attribute) and the rows they lie in.
::testing::AssertionResult matches_picture(const ScreenBuffer& screen, const ScreenPicture& p);

// The whole file as bytes.
std::string read_file(const std::string& path);

}  // namespace rt::test
