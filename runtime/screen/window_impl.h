// The inside of a window, shared by the files of the engine (window, stops, list field).
//
// Invariants: `stops` holds the indices of the stop elements in table order (stop n is
// stops[n - 1]); `cur` is always a valid stop number when the window has stops; cells are
// addressed in window coordinates and clipped to the window and the screen when painted.
#pragma once

#include <string>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/screen/window.h"

namespace rt {

// Foreground and background exchanged, blink kept, intensity dropped from the new background.
inline int reversed(int attr) {
    return (attr & 0x80) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07);
}

// One menu item as the window shows it.
struct MenuItemState {
    std::string text;  // code page 850
    int row, col, width;
    int color, highlight;
    // Neighbours by screen position (item index, -1 none).
    int up = -1, down = -1, left = -1, right = -1;
};

struct MenuState {
    std::vector<MenuItemState> items;
    int highlighted = -1;  // item index; -1 until the menu first asks or is passed
};

// How asking at a stop ended.
enum class StopOutcome { EndHere, EndForward, BackNearest, BackPrevious };

struct Window::Impl {
    WindowSpec desc;
    int top = 1, left = 1;
    std::vector<std::string> texts;  // code page 850 text of each element (Text elements)
    std::vector<int> stops;          // element index of each stop
    std::vector<MenuState> menus;    // per element index (empty for other elements)
    std::vector<bool> asked;         // per stop (index 0 = stop 1)
    std::vector<int> armed;

    int cur = 1;  // where the next accept starts
    int field = 0;
    int keycode = 0;
    int choice = 0;
    bool in_pass = false;

    // Saved cells beneath the window, and the cursor as it was when the window opened.
    std::vector<Cell> saved;
    int save_row = 1, save_col = 1, save_rows = 0, save_cols = 0;
    bool cursor_was_visible = false;
    int cursor_was_row = 1, cursor_was_col = 1;

    // Geometry and colours.
    int screen_row(int row) const { return top + row - 1; }
    int screen_col(int col) const { return left + col - 1; }
    bool inside(int row, int col) const {
        return row >= 1 && row <= desc.rows && col >= 1 && col <= desc.cols;
    }
    // The colour of the last colour area containing the cell, else the window colour.
    int base_colour(int row, int col) const;
    int resolve(int color, int row, int col) const {
        return color == kInherit ? base_colour(row, col) : color;
    }

    // Painting in window coordinates, clipped to the window.
    void put(int row, int col, std::string_view bytes, int attr);
    void set_attr(int row, int col, int attr);
    Cell cell(int row, int col) const;
    void draw(std::size_t index);
    // An entry shows `value` in its colour, or in its edit colour while it is edited.
    void paint_entry(const Element& e, char value, bool editing);
    void draw_entry(const Element& e);  // from its variable
    void draw_field(const Element& e);

    // Stops.
    int stop_count() const { return static_cast<int>(stops.size()); }
    Element& stop(int n) { return desc.elements[stops[n - 1]]; }
    int next(int n) const { return n < stop_count() ? n + 1 : n; }
    int nearest_asked_before(int n) const;
    bool is_armed(int key) const;
    // Where the current stop lies on the screen (row, col, width), for placing called windows.
    bool active_field(int& row, int& col, int& width);

    StopOutcome ask_entry(int n, int& key);
    StopOutcome ask_pause(int n, int& key);
    StopOutcome ask_menu(int n, int& key);
    StopOutcome ask_list(int n, int& key);

    // Menu field (menu_field.cpp).
    void build_menu(std::size_t index);
    void draw_menu(std::size_t index);
    int menu_item_matching_var(std::size_t index) const;
    void choose_item(std::size_t index, int item);

    // List field (list_field.cpp).
    const ListSpec* list_spec() const;
    int list_base_colour(const ListSpec& l, int row, int col) const;
    void list_normalise(const ListSpec& l, int filled);
};

// Reads the next key for an asking stop: the stop prompt first when Ctrl-Break is pending.
int read_key_for_stop();

// The cursor as the engine last set it (windows give it back when they close).
struct CursorState {
    bool visible = false;
    int row = 1, col = 1;
};
CursorState& cursor_state();
void set_cursor(const CursorState& c);

}  // namespace rt
