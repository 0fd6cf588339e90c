// Element constructors: the vocabulary of the screens' element tables.
#include <string>
#include <utility>

#include "runtime/screen/window.h"

namespace rt {

namespace {

// Builds the records that describe a screen's contents and its stops. Each constructor starts from
// make(), which sets kind and position and leaves the rest at its defaults, and then fills in what
// its own kind needs. frame() is the exception: it returns several elements, put together from
// text() and repeat().
Element make(Element::Kind kind, int row, int col) {
    Element e{};
    e.kind = kind;
    e.row = row;
    e.col = col;
    return e;
}

}  // namespace

Element area(int row, int col, int rows, int cols, int color) {
    Element e = make(Element::Kind::Area, row, col);
    e.rows = rows;
    e.cols = cols;
    e.color = color;
    return e;
}

Element text(int row, int col, std::string_view utf8, int color) {
    Element e = make(Element::Kind::Text, row, col);
    e.text = std::string(utf8);
    e.color = color;
    return e;
}

// The two directions are stored differently: downwards the text is kept once and `rows` carries
// the count, while across the text itself is repeated. A count of zero or less gives an element
// with empty text.
Element repeat(int row, int col, std::string_view utf8, int count, int color, bool down) {
    Element e = make(Element::Kind::Text, row, col);
    e.color = color;
    if (count <= 0) return e;
    if (down) {
        e.text = std::string(utf8);
        e.rows = count;
    } else {
        for (int i = 0; i < count; ++i) e.text += utf8;
    }
    return e;
}

std::vector<Element> frame(int top, int left, int bottom, int right, bool double_line, int color) {
    const char* h = double_line ? "═" : "─";
    const char* v = double_line ? "║" : "│";
    const char* tl = double_line ? "╔" : "┌";
    const char* tr = double_line ? "╗" : "┐";
    const char* bl = double_line ? "╚" : "└";
    const char* br = double_line ? "╝" : "┘";
    int inner_cols = right - left - 1;
    int inner_rows = bottom - top - 1;
    std::vector<Element> out;
    // repeat() is called here just for its string, so its position of 0, 0 is dropped. For top 1,
    // left 1, bottom 5, right 10 the line is a corner, 8 strokes and a corner, 10 columns in all.
    out.push_back(text(top, left, std::string(tl) + repeat(0, 0, h, inner_cols).text + tr, color));
    // The sides run between the two horizontal lines, rows 2 to 4 in that example. When bottom is
    // top + 1 there is no row between them and the sides are left out.
    if (inner_rows > 0) {
        out.push_back(repeat(top + 1, left, v, inner_rows, color, true));
        out.push_back(repeat(top + 1, right, v, inner_rows, color, true));
    }
    out.push_back(
        text(bottom, left, std::string(bl) + repeat(0, 0, h, inner_cols).text + br, color));
    return out;
}

Element field(int row, int col, int width, std::function<std::string()> source, int color) {
    Element e = make(Element::Kind::Field, row, col);
    e.cols = width;
    e.source = std::move(source);
    e.color = color;
    return e;
}

Element stop_zero(int row, int col) {
    return make(Element::Kind::StopZero, row, col);
}

Element stop_entry(int row, int col, char* var, int color, int edit_color) {
    Element e = make(Element::Kind::StopEntry, row, col);
    e.entry_var = var;
    e.color = color;
    e.edit_color = edit_color;
    return e;
}

// build_menu() places the items by their own row and col, not relative to the position given here.
Element stop_menu(int row, int col, Text<32>* var, std::vector<MenuItem> items) {
    Element e = make(Element::Kind::StopMenu, row, col);
    e.cols = 0;
    e.menu_var = var;
    e.items = std::move(items);
    return e;
}

Element stop_list(ListSpec desc) {
    Element e = make(Element::Kind::StopList, desc.row, desc.bar_col);
    e.rows = desc.rows;
    e.cols = desc.bar_width;
    // The move comes last because the lines above still read from `desc`. Copies of the element
    // share this one ListSpec.
    e.list = std::make_shared<ListSpec>(std::move(desc));
    return e;
}

Element stop_pause(int row, int col) {
    Element e = make(Element::Kind::StopPause, row, col);
    e.cols = 0;
    return e;
}

}  // namespace rt
