// The screen engine: windows made of element tables, and accepting input at their stops.
//
// A window has a position (fixed, or placed next to the calling window's active field), a size,
// a colour and an ordered list of elements. Opening saves the covered cells and clears them to
// the window colour (unless the window starts from the screen beneath); closing restores them.
// Texts in element tables are UTF-8 source text, turned into code page 850 when the window opens;
// values painted with show() and returned by display-field sources are code page 850 bytes.
//
// Stops (zero-width, one-character entry, menu, list, pause) are numbered from 1 in table order.
// Accepting rules:
//  1. accept() starts at the selected stop (stop 1 when the window opens) and runs forward.
//  2. A zero-width stop ends accepting at once and reports itself; keycode() keeps the last key
//     pressed (0 in a non-stop pass). The next accept goes on with the following stop unless the
//     procedure selects another.
//  3. Entry, menu, list and pause stops ask for keys. Moving forward past the last stop stays on
//     the last stop.
//  4. Moving back from an entry or pause stop goes to the nearest earlier stop that has already
//     asked for a key in this window, or to stop 1; Esc on a menu or a list goes to the stop just
//     before it.
//  5. An armed key pressed at an asking stop ends accepting there with keycode() the armed key and
//     choice() 0; a menu's screen value becomes the highlighted item's text.
//  6. select_all() starts one non-stop pass from stop 1 with key code 0 (see below).
//  7. Before waiting for a key the engine checks Ctrl-Break and shows the stop prompt.
//
// The stops' keys:
//  - Entry: a printable key (32-255) replaces its character; Enter, Tab and Down end accepting at
//    the entry and move forward; Esc, Shift-Tab and Up move back (rule 4). Shown in its edit
//    colour with the cursor on it while it asks; its variable takes the cell's character when it
//    is left either way (and on update()), not on an armed key.
//  - Menu: Up/Down/Left/Right to the linked neighbour, Home/End, Tab/Shift-Tab, a first letter
//    (the next item after the current one, wrapping; a beep when none); Enter chooses (choice(),
//    the variable takes the item's text) and moves forward; Esc goes to the stop before. The
//    highlight starts on the item equal to the variable (else item 1) when the menu first asks
//    and stays where the user left it.
//  - List: moves its bar itself (Up/Down between filled rows, Tab/Right, Shift-Tab/Left,
//    Home/End) and hands over, ending accepting at the list with *sel_row set: Up on row 1, Down
//    on the last filled row, Up/Down on an empty page, Enter, Ctrl-Enter, PgUp, PgDn, Ctrl-PgUp,
//    Ctrl-PgDn, Ins, Del, Backspace and 32-255. Esc goes to the stop before; other keys beep.
//    The next accept stays on the list.
//  - Pause: Enter ends accepting and moves forward; Esc and Up move back (rule 4); any other key
//    ends accepting at the pause.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/console/program_exit.h"

namespace rt {

template <std::size_t N>
struct Text;

// Colour -1 means: the colour of the area the element starts in, else the window colour.
constexpr int kInherit = -1;

struct MenuItem {
    int row, col;              // window coordinates of the item's first character
    std::string text;          // UTF-8
    int color;                 // normal colour
    int highlight = kInherit;  // highlight colour; kInherit = the normal colour reversed
};

// One column of a list row: where a value is shown and in which colour.
struct ListColumn {
    int col;  // window column
    int width;
    int color = kInherit;
};

struct ListSpec {
    int row;                          // window row of list row 1
    int rows;                         // rows of a page (PAGE_ROWS)
    int bar_col, bar_width;           // window columns covered by the bar
    std::vector<ListColumn> columns;  // the row layout, in the order values are given
    int* sel_row;                     // the procedure's SEL_ROW (1..rows)
    std::function<int()> filled;      // how many rows of the page hold a record
};

struct Element {
    enum class Kind { Area, Text, Field, StopZero, StopEntry, StopMenu, StopList, StopPause };
    Kind kind;
    int row = 1, col = 1;
    int rows = 1, cols = 1;  // Area: size; Field: cols = width; Text: painted on `rows` rows
    int color = kInherit;
    std::string text;                     // Text: UTF-8 content
    std::function<std::string()> source;  // Field: the value to show (code page 850 bytes)
    char* entry_var = nullptr;            // StopEntry: the one-character variable
    int edit_color = kInherit;            // StopEntry: colour while being edited
    Text<32>* menu_var = nullptr;         // StopMenu: text of the item last chosen
    std::vector<MenuItem> items;          // StopMenu
    std::shared_ptr<ListSpec> list;       // StopList
};

// Element constructors: screens are tables of these.
Element area(int row, int col, int rows, int cols, int color);
Element text(int row, int col, std::string_view utf8, int color = kInherit);
// `utf8` repeated `count` times from (row, col): across a row, or down a column when `down`.
Element repeat(int row, int col, std::string_view utf8, int count, int color = kInherit,
               bool down = false);
// A box from (top, left) to (bottom, right) in double (═║╔╗╚╝) or single (─│┌┐└┘) lines.
std::vector<Element> frame(int top, int left, int bottom, int right, bool double_line,
                           int color = kInherit);
Element field(int row, int col, int width, std::function<std::string()> source,
              int color = kInherit);
Element stop_zero(int row, int col);
Element stop_entry(int row, int col, char* var, int color = kInherit, int edit_color = kInherit);
// The menu field itself sits at (row, col) with no width (what placement of called windows uses).
Element stop_menu(int row, int col, Text<32>* var, std::vector<MenuItem> items);
Element stop_list(ListSpec desc);
Element stop_pause(int row, int col);

// Joins elements and element lists (such as frame()) into one table, in the order given.
inline void append_elements(std::vector<Element>& out, Element e) {
    out.push_back(std::move(e));
}
inline void append_elements(std::vector<Element>& out, std::vector<Element> v) {
    for (auto& e : v) out.push_back(std::move(e));
}
template <typename... Parts>
std::vector<Element> elements(Parts... parts) {
    std::vector<Element> out;
    (append_elements(out, std::move(parts)), ...);
    return out;
}

struct WindowSpec {
    int row = 0, col = 0;  // screen position of the top-left cell; 0, 0 = placed (see place())
    int rows = 25, cols = 80;
    int color = 0x07;
    bool from_beneath = false;  // keep the cells beneath instead of clearing to the window colour
    std::vector<Element> elements;
};

// A window with no fixed position opens next to the active field of the calling window: below
// it when `rows` fit between the field's row and row 25, else above it, else centred; from the
// column after the field's end when `cols` fit, else with its right edge on the field's column,
// else centred. Returns the screen row and column of the top-left cell.
struct Placement {
    int row, col;
};
Placement place(int rows, int cols, int field_row, int field_col, int field_width);

class Window {
  public:
    // Opens the window: saves the covered cells, clears them (unless from_beneath), draws every
    // element (display fields and entries show their values) and makes it the active window.
    explicit Window(WindowSpec desc);
    // Closes the window: restores the covered cells and makes the caller's window active again.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Accepts input up to the next stop that ends accepting (see the rules above).
    void accept();
    // The stop that ended accepting (numbered from 1).
    int field() const;
    // The last key code (0 in a non-stop pass).
    int keycode() const;
    // The menu item chosen at the last accept (0 none).
    int choice() const;
    // The stop where the next accept starts.
    int selected() const;
    void select(int stop);
    void select_next();
    void select_prev();
    // One non-stop pass from stop 1 with key code 0: zero-width stops still report; entry and
    // pause stops are passed without waiting; a menu ends at once as if Enter were pressed on the
    // item whose text equals its variable (the first item when none does). The pass ends at the
    // last stop, or when the procedure selects the current stop or an earlier one.
    void select_all();
    bool in_pass() const;
    // Armed keys end accepting at once from any asking stop.
    void arm(int key);
    void clear_armed();
    // Paints every display field from its source and every entry from its variable.
    void display();
    // Takes entry values and each menu's highlighted item text back into their variables.
    void update();

    // Painting for procedures, in window coordinates; `bytes` are code page 850.
    void show(int row, int col, std::string_view bytes, int color = kInherit);
    void blank(int row, int col, int rows, int cols, int color = kInherit);
    void scroll(int row, int col, int rows, int cols, int n);
    void show_cursor(int row, int col);
    void hide_cursor();

    // The list stop of this window (there is at most one).
    // Paints list row `row` (1..rows): values in the order of ListSpec::columns, each cut or
    // padded to its column; cells of the bar not covered by a column are blanked.
    void list_row(int row, const std::vector<std::string>& values);
    void list_blank(int row);
    // Scrolls the list's bar area up by n rows (n > 0) or down (n < 0).
    void list_scroll(int n);
    // Screen row and column of list row 1 at the bar's first column (LIST_TOP, LIST_LEFT).
    int list_top() const;
    int list_left() const;

    int top() const;   // screen row of the window's top-left cell
    int left() const;  // screen column

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The stop prompt: a box over the screen with `message` (at most 46 characters shown) between
// apostrophes above "Press Esc to quit program, Enter to continue". Enter or Ctrl-Enter returns;
// Esc or Ctrl-Esc ends the program by throwing ProgramExit (caught by main, which closes the
// files and restores the terminal). `message` is code page 850.
void stop_prompt(std::string_view message);
// The stop prompt for a failure (a file that cannot be opened, read or written): the same box,
// showing `shown` when given (a shortened message) or else `message`; ending the program there
// ends it with exit status 1, and once the terminal is restored the whole message and `detail`
// (UTF-8: the file, the system's reason, what to do) are written to standard error.
void failure_prompt(std::string_view message, std::string_view detail, std::string_view shown = {});

// A device error while printing: the device (when given, code page 850), the reason and Enter to
// retry, Esc to abandon. True = retry. When retrying cannot help (`can_retry` false), the prompt
// only asks for Enter or Esc to go on, and the answer is false.
bool device_error_prompt(std::string_view reason, std::string_view device = {},
                         bool can_retry = true);

}  // namespace rt
