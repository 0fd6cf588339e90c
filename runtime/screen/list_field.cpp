// The list field: a bar over the filled rows of a page, the keys it keeps, and row painting.
//
// The list's rows have base colours (from its columns; bar cells no column covers take the
// colour beneath on their own row). Before asking, every row is set back to the base colours and
// the bar is drawn reversed on row *sel_row, so whatever the procedure painted or scrolled, one bar
// shows.
#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/screen/window_impl.h"

namespace rt {

namespace {

bool handed_over(int key) {
    switch (key) {
        case key::Enter:
        case key::CtrlEnter:
        case key::PgUp:
        case key::PgDn:
        case key::CtrlPgUp:
        case key::CtrlPgDn:
        case key::Ins:
        case key::Del:
        case key::Backspace:
            return true;
        default:
            return key >= 32 && key <= 255;
    }
}

}  // namespace

const ListSpec* Window::Impl::list_spec() const {
    for (const Element& e : desc.elements)
        if (e.kind == Element::Kind::StopList && e.list) return e.list.get();
    return nullptr;
}

// The colour of a list cell without the bar: its column's, else the colour beneath at that
// row (an area may cover some list rows only). `row` is a window row.
int Window::Impl::list_base_colour(const ListSpec& l, int row, int col) const {
    for (auto it = l.columns.rbegin(); it != l.columns.rend(); ++it)
        if (col >= it->col && col < it->col + it->width) return resolve(it->color, l.row, it->col);
    return base_colour(row, col);
}

void Window::Impl::list_normalise(const ListSpec& l, int filled) {
    int first = l.bar_col, last = l.bar_col + l.bar_width - 1;
    for (const ListColumn& c : l.columns) {
        first = std::min(first, c.col);
        last = std::max(last, c.col + c.width - 1);
    }
    int sel = l.sel_row ? *l.sel_row : 1;
    for (int r = 1; r <= l.rows; ++r)
        for (int c = first; c <= last; ++c) {
            int attr = list_base_colour(l, l.row + r - 1, c);
            bool bar = filled > 0 && r == sel && c >= l.bar_col && c < l.bar_col + l.bar_width;
            set_attr(l.row + r - 1, c, bar ? reversed(attr) : attr);
        }
}

StopOutcome Window::Impl::ask_list(int n, int& key) {
    Element& e = stop(n);
    ListSpec& l = *e.list;
    int dummy_row = 1;
    int& row = l.sel_row ? *l.sel_row : dummy_row;
    for (;;) {
        int filled = l.filled ? std::clamp(l.filled(), 0, std::max(l.rows, 0)) : 0;
        if (filled > 0) row = std::clamp(row, 1, filled);
        list_normalise(l, filled);
        key = read_key_for_stop();
        if (is_armed(key)) return StopOutcome::EndHere;
        if (key == key::Esc) return StopOutcome::BackPrevious;
        if (handed_over(key)) return StopOutcome::EndHere;
        switch (key) {
            case key::Up:
                if (filled == 0 || row == 1) return StopOutcome::EndHere;
                --row;
                continue;
            case key::Down:
                if (filled == 0 || row == filled) return StopOutcome::EndHere;
                ++row;
                continue;
            case key::Tab:
            case key::Right:
                if (row < filled) ++row;
                continue;
            case key::ShiftTab:
            case key::Left:
                if (row > 1) --row;
                continue;
            case key::Home:
                row = 1;
                continue;
            case key::End:
                if (filled > 0) row = filled;
                continue;
            default:
                console().beep();
                continue;
        }
    }
}

void Window::list_row(int row, const std::vector<std::string>& values) {
    Impl& w = *impl_;
    const ListSpec* l = w.list_spec();
    if (!l || row < 1 || row > l->rows) return;
    int r = l->row + row - 1;
    for (int c = l->bar_col; c < l->bar_col + l->bar_width; ++c)
        w.put(r, c, " ", w.list_base_colour(*l, r, c));
    for (std::size_t i = 0; i < l->columns.size(); ++i) {
        const ListColumn& col = l->columns[i];
        std::string v = i < values.size() ? values[i] : std::string();
        w.put(r, col.col, fit(v, static_cast<std::size_t>(std::max(col.width, 0))),
              w.resolve(col.color, l->row, col.col));
    }
}

void Window::list_blank(int row) {
    list_row(row, {});
}

void Window::list_scroll(int n) {
    const ListSpec* l = impl_->list_spec();
    if (!l) return;
    scroll(l->row, l->bar_col, l->rows, l->bar_width, n);
    // The rows moved with their colours, the bar's included: back to the base colours (the
    // next ask draws the bar where *sel_row says).
    impl_->list_normalise(*l, 0);
}

int Window::list_top() const {
    const ListSpec* l = impl_->list_spec();
    return l ? impl_->screen_row(l->row) : impl_->top;
}

int Window::list_left() const {
    const ListSpec* l = impl_->list_spec();
    return l ? impl_->screen_col(l->bar_col) : impl_->left;
}

}  // namespace rt
