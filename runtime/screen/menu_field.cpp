// The menu field: items linked by screen position, keys that move the highlight, and choosing.
//
// Linking: an item's neighbour below (above) is the nearest item further down (up) whose columns
// overlap its own, wrapping round to the farthest such item the other way; items on the same
// row are left and right neighbours, wrapping likewise.
#include <cctype>
#include <cstdlib>

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/screen/window_impl.h"

namespace rt {

namespace {

// Runs a menu stop from linking its items to storing the choice. build_menu() converts the items
// once and gives each the indexes of its four neighbours; ask_menu() follows those indexes as keys
// arrive and redraws after each move. choose_item() records the result, and accept() also calls it
// directly when a pass answers the menu without asking, so both ways leave the same state. The
// links are positions in the item vector, so its order must stay as built.
bool overlap(const MenuItemState& a, const MenuItemState& b) {
    return a.col <= b.col + b.width - 1 && b.col <= a.col + a.width - 1;
}

// The nearest item in one direction that `related` accepts, by `distance` (> 0 ahead); when none
// lies ahead, the farthest one behind (the wrap round). -1 when no other item is related.
template <typename Related, typename Distance>
int neighbour(const std::vector<MenuItemState>& items, std::size_t from, Related related,
              Distance distance) {
    int ahead = -1, behind = -1;
    int best_ahead = 0, best_behind = 0;
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (j == from || !related(items[from], items[j])) continue;
        int d = distance(items[from], items[j]);
        // The strict comparison keeps the earlier item of the table when two are equally near. A
        // distance of 0 counts as neither ahead nor behind.
        if (d > 0 && (ahead < 0 || d < best_ahead)) {
            ahead = static_cast<int>(j);
            best_ahead = d;
        }
        // The most negative distance is the farthest item behind. With items on rows 3, 5 and 7 in
        // one column, going down from row 7 gives -4 and -2, so the highlight wraps to row 3.
        if (d < 0 && (behind < 0 || d < best_behind)) {
            behind = static_cast<int>(j);
            best_behind = d;
        }
    }
    return ahead >= 0 ? ahead : behind;
}

// Only ASCII letters are folded; code page 850 letters from 128 up must match exactly, case
// included.
int upper(unsigned char c) {
    return c < 128 ? std::toupper(c) : c;
}

}  // namespace

// Works in two passes, because an item's neighbour may come later in the table: all items are
// added first, then linked. Items are appended, so a second call for the same menu would double
// them.
void Window::Impl::build_menu(std::size_t index) {
    const Element& e = desc.elements[index];
    MenuState& m = menus[index];
    for (const MenuItem& it : e.items) {
        MenuItemState s;
        s.text = cp850_from_utf8(it.text);
        s.row = it.row;
        s.col = it.col;
        // An item with empty text still counts as one column wide, so overlap() can relate it to
        // others.
        s.width = std::max(1, static_cast<int>(s.text.size()));
        s.color = resolve(it.color, it.row, it.col);
        s.highlight = it.highlight == kInherit ? reversed(s.color) : it.highlight;
        m.items.push_back(s);
    }
    auto& items = m.items;
    auto vertical = [](const MenuItemState& a, const MenuItemState& b) {
        return a.row != b.row && overlap(a, b);
    };
    auto same_row = [](const MenuItemState& a, const MenuItemState& b) { return a.row == b.row; };
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].down =
            neighbour(items, i, vertical, [](auto& a, auto& b) { return b.row - a.row; });
        // The distance is negated against the one for down, so that "ahead" in neighbour() means
        // further up.
        items[i].up = neighbour(items, i, vertical, [](auto& a, auto& b) { return a.row - b.row; });
        items[i].right =
            neighbour(items, i, same_row, [](auto& a, auto& b) { return b.col - a.col; });
        items[i].left =
            neighbour(items, i, same_row, [](auto& a, auto& b) { return a.col - b.col; });
    }
}

// Every item is painted again, not just the lit one, which is how the previous highlight gets its
// normal colour back. A negative `highlighted` lights none.
void Window::Impl::draw_menu(std::size_t index) {
    const MenuState& m = menus[index];
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        const MenuItemState& it = m.items[i];
        bool lit = static_cast<int>(i) == m.highlighted;
        put(it.row, it.col, it.text, lit ? it.highlight : it.color);
    }
}

// Gives item 0 both when there is no variable and when no text equals it, so callers check first
// that the menu has items.
int Window::Impl::menu_item_matching_var(std::size_t index) const {
    const Element& e = desc.elements[index];
    const MenuState& m = menus[index];
    if (e.menu_var)
        for (std::size_t i = 0; i < m.items.size(); ++i)
            if (*e.menu_var == std::string_view(m.items[i].text)) return static_cast<int>(i);
    return 0;
}

void Window::Impl::choose_item(std::size_t index, int item) {
    const Element& e = desc.elements[index];
    MenuState& m = menus[index];
    m.highlighted = item;
    draw_menu(index);
    if (e.menu_var) *e.menu_var = m.items[static_cast<std::size_t>(item)].text;
    // `item` counts from 0 but `choice` from 1, which leaves the 0 set at the start of accept() to
    // mean that nothing was chosen.
    choice = item + 1;
}

StopOutcome Window::Impl::ask_menu(int n, int& key) {
    std::size_t index = static_cast<std::size_t>(stops[n - 1]);
    MenuState& m = menus[index];
    int count = static_cast<int>(m.items.size());
    // The variable sets the highlight only while none is set; a menu asked again keeps the
    // highlight where it was.
    if (count > 0 && m.highlighted < 0) m.highlighted = menu_item_matching_var(index);
    draw_menu(index);
    auto move_to = [&](int item) {
        // A neighbour index of -1 means no item lies that way, and the highlight stays put.
        if (item < 0) return;
        m.highlighted = item;
        draw_menu(index);
    };
    for (;;) {
        key = read_key_for_stop();
        // Tested before all other keys, so an armed Enter ends the stop here without choosing the
        // highlighted item.
        if (is_armed(key)) return StopOutcome::EndHere;
        if (key == key::Esc) return StopOutcome::BackPrevious;
        if (count == 0) continue;
        const MenuItemState& cur_item = m.items[static_cast<std::size_t>(m.highlighted)];
        switch (key) {
            case key::Enter:
                choose_item(index, m.highlighted);
                return StopOutcome::EndForward;
            case key::Up:
                move_to(cur_item.up);
                continue;
            case key::Down:
                move_to(cur_item.down);
                continue;
            case key::Left:
                move_to(cur_item.left);
                continue;
            case key::Right:
                move_to(cur_item.right);
                continue;
            case key::Home:
                move_to(0);
                continue;
            case key::End:
                move_to(count - 1);
                continue;
            case key::Tab:
                move_to((m.highlighted + 1) % count);
                continue;
            case key::ShiftTab:
                // Adding count first keeps the left operand of % from going negative: with 4 items
                // and the first lit, (0 + 4 - 1) % 4 is 3, the last one.
                move_to((m.highlighted + count - 1) % count);
                continue;
            default:
                break;
        }
        if (key >= 33 && key <= 255) {
            // The next item after the current one, wrapping round, that begins with the letter.
            int found = -1;
            // Running to `count` tries the current item last: with 4 items and index 2 lit, the
            // order is 3, 0, 1, 2. If it alone matches, it stays lit and there is no beep.
            for (int step = 1; step <= count && found < 0; ++step) {
                int i = (m.highlighted + step) % count;
                std::string_view t = trim(m.items[static_cast<std::size_t>(i)].text);
                if (!t.empty() && upper(static_cast<unsigned char>(t[0])) ==
                                      upper(static_cast<unsigned char>(key)))
                    found = i;
            }
            if (found < 0)
                console().beep();
            else
                move_to(found);
        }
    }
}

}  // namespace rt
