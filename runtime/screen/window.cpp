// Windows: opening over the screen, painting in window coordinates, and closing.
//
// Open windows form a stack; the top one is the active window, whose current stop is where a
// window without a fixed position is placed. Closing gives back the covered cells and the cursor.
#include <algorithm>
#include <utility>

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/screen/window_impl.h"

namespace rt {

namespace {

// Holds plain pointers to Impl objects owned by their Window; the destructor takes each one out
// before it is freed.
std::vector<Window::Impl*>& window_stack() {
    static std::vector<Window::Impl*> stack;
    return stack;
}

bool is_stop(Element::Kind k) {
    return k == Element::Kind::StopZero || k == Element::Kind::StopEntry ||
           k == Element::Kind::StopMenu || k == Element::Kind::StopList ||
           k == Element::Kind::StopPause;
}

// Lets ~Window run when console() throws: an exception leaving a destructor would end the program.
Console* installed_console() {
    try {
        return &console();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// One record for all windows, in screen coordinates, so that a window can note the cursor when it
// opens and put it back when it closes.
CursorState& cursor_state() {
    static CursorState c;
    return c;
}

void set_cursor(const CursorState& c) {
    cursor_state() = c;
    if (c.visible)
        console().show_cursor(c.row, c.col);
    else
        console().hide_cursor();
}

// Searches the table backwards because later elements paint over earlier ones: where two areas
// overlap, the later one gives the colour. Areas that inherit their colour are passed over.
int Window::Impl::base_colour(int row, int col) const {
    for (auto it = desc.elements.rbegin(); it != desc.elements.rend(); ++it) {
        const Element& a = *it;
        if (a.kind == Element::Kind::Area && row >= a.row && row < a.row + a.rows && col >= a.col &&
            col < a.col + a.cols && a.color != kInherit)
            return a.color;
    }
    return desc.color;
}

// Clips to the window first and then to the screen, so a window partly off the screen can still be
// painted. Columns left of the window are skipped one by one: "abc" at column 0 puts b in column 1
// and c in column 2.
void Window::Impl::put(int row, int col, std::string_view bytes, int attr) {
    if (row < 1 || row > desc.rows) return;
    ScreenBuffer& s = console().screen();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c < 1) continue;
        if (c > desc.cols) break;
        int sr = screen_row(row), sc = screen_col(c);
        if (ScreenBuffer::inside(sr, sc))
            s.at(sr, sc) =
                Cell{static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(attr)};
    }
}

void Window::Impl::set_attr(int row, int col, int attr) {
    if (!inside(row, col)) return;
    int sr = screen_row(row), sc = screen_col(col);
    if (ScreenBuffer::inside(sr, sc))
        console().screen().at(sr, sc).attr = static_cast<unsigned char>(attr);
}

// A position outside the window or the screen reads as a default Cell, so callers need no bounds
// check.
Cell Window::Impl::cell(int row, int col) const {
    int sr = screen_row(row), sc = screen_col(col);
    if (!inside(row, col) || !ScreenBuffer::inside(sr, sc)) return Cell{};
    return console().screen().at(sr, sc);
}

void Window::Impl::paint_entry(const Element& e, char value, bool editing) {
    int normal = resolve(e.color, e.row, e.col);
    int attr = editing && e.edit_color != kInherit ? e.edit_color : normal;
    put(e.row, e.col, std::string_view(&value, 1), attr);
}

void Window::Impl::draw_entry(const Element& e) {
    paint_entry(e, e.entry_var ? *e.entry_var : ' ', false);
}

void Window::Impl::draw_field(const Element& e) {
    std::string value = e.source ? e.source() : std::string();
    // A negative width would turn into a huge size_t, hence the lower bound of 0.
    put(e.row, e.col, fit(value, static_cast<std::size_t>(std::max(e.cols, 0))),
        resolve(e.color, e.row, e.col));
}

void Window::Impl::draw(std::size_t index) {
    const Element& e = desc.elements[index];
    switch (e.kind) {
        case Element::Kind::Area:
            for (int r = e.row; r < e.row + e.rows; ++r)
                put(r, e.col, std::string(static_cast<std::size_t>(std::max(e.cols, 0)), ' '),
                    e.color == kInherit ? desc.color : e.color);
            break;
        case Element::Kind::Text:
            // The text is painted at least once, even with rows 0, and the colour is resolved for
            // each row because a tall text can cross from one area into another.
            for (int r = e.row; r < e.row + std::max(e.rows, 1); ++r)
                put(r, e.col, texts[index], resolve(e.color, r, e.col));
            break;
        case Element::Kind::Field:
            draw_field(e);
            break;
        case Element::Kind::StopEntry:
            draw_entry(e);
            break;
        case Element::Kind::StopMenu:
            draw_menu(index);
            break;
        case Element::Kind::StopZero:
        case Element::Kind::StopList:
        case Element::Kind::StopPause:
            break;
    }
}

// asked is indexed from 0 and stops from 1. With stops 1 and 3 asked, going back from 4 gives 3
// and going back from 3 gives 1.
int Window::Impl::nearest_asked_before(int n) const {
    for (int s = n - 1; s >= 1; --s)
        if (asked[s - 1]) return s;
    return 1;
}

bool Window::Impl::is_armed(int key) const {
    return std::find(armed.begin(), armed.end(), key) != armed.end();
}

// Gives the position in screen coordinates, ready for place(). It returns false for a window
// without stops, and the new window is then centred.
bool Window::Impl::active_field(int& row, int& col, int& width) {
    if (stops.empty()) return false;
    // field is 0 after select_all(), so the selected stop stands in for it.
    int n = field > 0 ? field : cur;
    const Element& e = stop(n);
    row = screen_row(e.row);
    col = screen_col(e.col);
    width = 0;
    if (e.kind == Element::Kind::StopEntry) width = 1;
    if (e.kind == Element::Kind::StopList && e.list) {
        // The row counts from the list's first row: a list at window row 5 with *sel_row 3 gives
        // window row 7. The inner max keeps clamp's upper bound from falling below its lower one.
        int sel = e.list->sel_row ? std::clamp(*e.list->sel_row, 1, std::max(e.list->rows, 1)) : 1;
        row = screen_row(e.list->row + sel - 1);
        col = screen_col(e.list->bar_col);
        width = e.list->bar_width;
    }
    return true;
}

// The order matters: position, texts and menus, saving the cells, clearing, drawing. The position
// comes from the caller's active field, so this window must not be on the stack yet.
Window::Window(WindowSpec desc) : impl_(std::make_unique<Impl>()) {
    Impl& w = *impl_;
    w.desc = std::move(desc);
    if (w.desc.row == 0 && w.desc.col == 0) {
        int fr = 0, fc = 0, fw = 0;
        Placement p{};
        if (!window_stack().empty() && window_stack().back()->active_field(fr, fc, fw))
            p = place(w.desc.rows, w.desc.cols, fr, fc, fw);
        else  // no calling field: centred
            p = Placement{w.desc.rows >= kRows ? 1 : (kRows - w.desc.rows) / 2 + 1,
                          w.desc.cols >= kCols ? 1 : (kCols - w.desc.cols) / 2 + 1};
        w.top = p.row;
        w.left = p.col;
    } else {
        w.top = w.desc.row;
        w.left = w.desc.col;
    }

    std::size_t n = w.desc.elements.size();
    w.texts.resize(n);
    w.menus.resize(n);
    // texts and menus share the index of desc.elements, while stops holds only the element indexes
    // of the stops, so stop n is entry n - 1. All of this must be ready before draw() runs.
    for (std::size_t i = 0; i < n; ++i) {
        Element& e = w.desc.elements[i];
        if (e.kind == Element::Kind::Text) w.texts[i] = cp850_from_utf8(e.text);
        if (e.kind == Element::Kind::StopMenu) w.build_menu(i);
        if (is_stop(e.kind)) w.stops.push_back(static_cast<int>(i));
    }
    w.asked.assign(w.stops.size(), false);

    // Save the covered cells (the part on the screen).
    ScreenBuffer& s = console().screen();
    // Only the part on the screen is saved. On 80 columns, a window at column 78 that is 6 wide
    // saves columns 78 to 80, so save_cols is 3; a window wholly outside gets 0.
    w.save_row = std::max(w.top, 1);
    w.save_col = std::max(w.left, 1);
    w.save_rows = std::max(0, std::min(w.top + w.desc.rows - 1, kRows) - w.save_row + 1);
    w.save_cols = std::max(0, std::min(w.left + w.desc.cols - 1, kCols) - w.save_col + 1);
    w.saved.reserve(static_cast<std::size_t>(w.save_rows * w.save_cols));
    // Goes row by row; the destructor reads the cells back in the same order.
    for (int r = 0; r < w.save_rows; ++r)
        for (int c = 0; c < w.save_cols; ++c)
            w.saved.push_back(s.at(w.save_row + r, w.save_col + c));
    // The first window of a program (or of a test) starts from a hidden cursor, whatever an
    // earlier run left behind.
    if (window_stack().empty()) cursor_state() = CursorState{};
    const CursorState& cs = cursor_state();
    w.cursor_was_visible = cs.visible;
    w.cursor_was_row = cs.row;
    w.cursor_was_col = cs.col;

    if (!w.desc.from_beneath)
        s.fill(w.save_row, w.save_col, w.save_rows, w.save_cols,
               static_cast<unsigned char>(w.desc.color));
    // Table order is the painting order, so an area has to stand before the elements shown on it.
    for (std::size_t i = 0; i < n; ++i) w.draw(i);
    // Pushed last, so an exception while drawing leaves no pointer to a destroyed Impl on the
    // stack.
    window_stack().push_back(impl_.get());
}

// Removes its own entry wherever it stands in the stack. The cells are those found at opening, so
// overlapping windows must close in reverse order for the screen to come back right.
Window::~Window() {
    auto& stack = window_stack();
    stack.erase(std::remove(stack.begin(), stack.end(), impl_.get()), stack.end());
    Console* c = installed_console();
    if (c == nullptr) return;
    Impl& w = *impl_;
    ScreenBuffer& s = c->screen();
    std::size_t i = 0;
    for (int r = 0; r < w.save_rows; ++r)
        for (int col = 0; col < w.save_cols; ++col)
            s.at(w.save_row + r, w.save_col + col) = w.saved[i++];
    set_cursor(CursorState{w.cursor_was_visible, w.cursor_was_row, w.cursor_was_col});
}

int Window::field() const {
    return impl_->field;
}
int Window::keycode() const {
    return impl_->keycode;
}
int Window::choice() const {
    return impl_->choice;
}
int Window::selected() const {
    return impl_->cur;
}
bool Window::in_pass() const {
    return impl_->in_pass;
}

// Sets only where the next accept starts; field() keeps its value. Numbers out of range go to the
// nearest stop. In a pass at stop 3, selecting 4 keeps the pass and selecting 3 ends it.
void Window::select(int stop) {
    Impl& w = *impl_;
    if (w.stops.empty()) return;
    stop = std::clamp(stop, 1, w.stop_count());
    // A pass ends when the procedure sends input back to the current stop or before it.
    if (w.in_pass && stop <= w.field) w.in_pass = false;
    w.cur = stop;
}

void Window::select_next() {
    int current = impl_->field > 0 ? impl_->field : impl_->cur;
    select(current + 1);
}

void Window::select_prev() {
    int current = impl_->field > 0 ? impl_->field : impl_->cur;
    select(current - 1);
}

// With field at 0, a select() before the next accept cannot end the pass, since stop numbers start
// at 1.
void Window::select_all() {
    Impl& w = *impl_;
    if (w.stops.empty()) return;
    w.in_pass = true;
    w.cur = 1;
    w.field = 0;
    w.keycode = 0;
}

void Window::arm(int key) {
    if (!impl_->is_armed(key)) impl_->armed.push_back(key);
}

void Window::clear_armed() {
    impl_->armed.clear();
}

// Menus are left alone, so repainting in each pass of a loop does not disturb the highlight.
void Window::display() {
    Impl& w = *impl_;
    for (const Element& e : w.desc.elements) {
        if (e.kind == Element::Kind::Field) w.draw_field(e);
        if (e.kind == Element::Kind::StopEntry) w.draw_entry(e);
    }
}

void Window::update() {
    Impl& w = *impl_;
    for (std::size_t i = 0; i < w.desc.elements.size(); ++i) {
        const Element& e = w.desc.elements[i];
        // The entry's value is read from the screen cell itself, so anything painted over that
        // cell ends up in the variable.
        if (e.kind == Element::Kind::StopEntry && e.entry_var)
            *e.entry_var = static_cast<char>(w.cell(e.row, e.col).ch);
        // A menu with no highlighted item, shown by a negative index, leaves its variable
        // unchanged.
        if (e.kind == Element::Kind::StopMenu && e.menu_var && w.menus[i].highlighted >= 0)
            *e.menu_var = w.menus[i].items[static_cast<std::size_t>(w.menus[i].highlighted)].text;
    }
}

// An inherited colour is resolved once, at the first cell, and holds for the whole text even if it
// runs into another area.
void Window::show(int row, int col, std::string_view bytes, int color) {
    impl_->put(row, col, bytes, impl_->resolve(color, row, col));
}

// Resolves the colour cell by cell, unlike show(), so blanking across several areas gives each its
// own colour back.
void Window::blank(int row, int col, int rows, int cols, int color) {
    Impl& w = *impl_;
    for (int r = row; r < row + rows; ++r)
        for (int c = col; c < col + cols; ++c) w.put(r, c, " ", w.resolve(color, r, c));
}

void Window::scroll(int row, int col, int rows, int cols, int n) {
    Impl& w = *impl_;
    // Clip the area to the window before scrolling the screen.
    int r0 = std::max(row, 1), c0 = std::max(col, 1);
    // In a window of 10 rows, row 8 with 5 rows ends at 10 instead of 12, so 3 rows scroll.
    int r1 = std::min(row + rows - 1, w.desc.rows), c1 = std::min(col + cols - 1, w.desc.cols);
    if (r1 < r0 || c1 < c0) return;
    console().screen().scroll(w.screen_row(r0), w.screen_col(c0), r1 - r0 + 1, c1 - c0 + 1, n);
}

void Window::show_cursor(int row, int col) {
    set_cursor(CursorState{true, impl_->screen_row(row), impl_->screen_col(col)});
}

// Keeps the remembered position and changes only the visibility.
void Window::hide_cursor() {
    CursorState c = cursor_state();
    c.visible = false;
    set_cursor(c);
}

int Window::top() const {
    return impl_->top;
}
int Window::left() const {
    return impl_->left;
}

}  // namespace rt
