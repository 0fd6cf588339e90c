// The browse list's set-up, event loop and routines (included by browse_list.h).
//
// Invariants: ROW_TABLE holds at most PAGE_ROWS entries, in key order, entry i shown on list row
// i; the file's cursor is never trusted between keys (every move first positions on the first or
// last entry of the page by key value and record position).
#pragma once

#include <functional>
#include <memory>

#include "browse/key_cache.h"
#include "data/records.h"
#include "runtime/console/console.h"
#include "runtime/core/clock.h"
#include "runtime/core/text.h"

namespace browse {

namespace detail {
// The half-second typing pause of the locators.
constexpr std::int64_t kTypingPauseMs = 500;

inline bool is_locator_char(int key) {
    return key >= 32 && key <= 254;
}
}  // namespace detail

template <class Row>
void browse(const ListDef<Row>& def) {
    BrowseList<Row> list(def);
    list.run();
}

template <class Row>
BrowseList<Row>::BrowseList(const ListDef<Row>& def)
    : PAGE_ROWS(def.list.rows), def_(def), file_(*def.file) {}

// ---- Set-up and event loop ----

template <class Row>
void BrowseList<Row>::run() {
    SAVED_REQUEST = REQUEST;

    rt::WindowSpec desc = def_.window;
    if (def_.locator) {
        const LocatorSpec& loc = *def_.locator;
        desc.elements.push_back(rt::field(
            loc.row, loc.col, loc.width,
            [this, &loc] { return rt::fit(LOCATOR, static_cast<std::size_t>(loc.width)); },
            loc.color));
    }
    const ListLayout& lay = def_.list;
    desc.elements.push_back(rt::stop_zero(lay.row, lay.bar_col));  // the first stop
    desc.elements.push_back(rt::stop_zero(lay.row, lay.bar_col));  // the stop before the list
    desc.elements.push_back(rt::stop_list(rt::ListSpec{
        .row = lay.row,
        .rows = lay.rows,
        .bar_col = lay.bar_col,
        .bar_width = lay.bar_width,
        .columns = lay.columns,
        .sel_row = &SEL_ROW,
        .filled = [this] { return static_cast<int>(ROW_TABLE.count()); },
    }));
    constexpr int kFirstStop = 1, kBeforeList = 2, kList = 3;

    rt::Window window(std::move(desc));
    window_ = &window;
    window.hide_cursor();
    SEL_ROW = 1;
    LIST_TOP = window.list_top();
    LIST_LEFT = window.list_left();
    HAS_RECORDS = 1;
    KeyCache cache(file_, def_.key);
    LOAD_TOP_PAGE();

    for (;;) {
        REQUEST = SAVED_REQUEST;
        window.clear_armed();
        window.arm(rt::key::CtrlEsc);
        window.arm(rt::key::CtrlEnter);
        if (def_.search) {
            window.arm(rt::key::F3);
            window.arm(rt::key::CtrlF);
        }
        window.accept();
        const int key = window.keycode();
        if (key == rt::key::CtrlEsc) break;
        if (def_.search && (key == rt::key::F3 || key == rt::key::CtrlF)) {
            def_.search();
            continue;
        }
        if (window.field() == kFirstStop) {
            if (key == rt::key::Esc || HAS_RECORDS == 0) break;
        } else if (window.field() == kBeforeList) {
            if (key == rt::key::Esc) {
                window.select(kFirstStop);
                LOCATOR.clear();
                if (def_.locator) show_locator();
                window.hide_cursor();
            } else {
                window.select(kList);
                if (def_.locator) {
                    LOCATOR_LEN = 0;
                    window.show_cursor(def_.locator->row, def_.locator->col);
                }
            }
        } else if (window.field() == kList) {
            handle_list_key(key);
            if (HAS_RECORDS == 0) window.select(kFirstStop);
        }
    }

    ROW_TABLE.empty();
    REQUEST = SAVED_REQUEST;
    window_ = nullptr;
}

// A key that the list field handed to the procedure, with SEL_ROW on the bar's row.
template <class Row>
void BrowseList<Row>::handle_list_key(int key) {
    namespace k = rt::key;
    if (ROW_TABLE.count() == 0) {
        // Nothing to list: offer to add a record; close when there is still nothing.
        file_.clear();
        file_.get(0);
        call_form(request::kAdd);
        TARGET_POS = file_.position();
        LOAD_TOP_PAGE();
        if (ROW_TABLE.count() == 0) HAS_RECORDS = 0;
        return;
    }
    if (def_.locator && !locator_steps(key)) return;

    if (key == k::Ins && def_.edits) {
        file_.clear();
        file_.get(0);
        call_form(request::kAdd);
        if (REQUEST == request::kDone && def_.reread_after_write) {
            TARGET_POS = file_.position();
            LOAD_PAGE_AT_RECORD();
        }
    } else if (key == k::Enter || key == k::CtrlEnter) {
        bool reposition = false;
        if (FETCH_SELECTED()) {
            call_form(request::kChange);
            reposition = REQUEST == request::kDone && def_.reread_after_write;
        } else {
            reposition = def_.reposition_on_failed_read;
        }
        if (reposition) {
            TARGET_POS = file_.position();
            LOAD_PAGE_AT_RECORD();
        }
    } else if (key == k::Del && def_.edits) {
        if (!FETCH_SELECTED()) return;
        call_form(request::kDelete);
        if (REQUEST == request::kDone && def_.reread_after_write) {
            DELETE_ROW = SEL_ROW;
            REFRESH_PAGE();
            SEL_ROW = DELETE_ROW;
        }
    } else if (key == k::Down) {
        POSITION_AFTER_PAGE();
        APPEND_NEXT_ROW();
        if (ROW_FOUND) {
            window_->list_scroll(1);
            SEL_ROW = static_cast<int>(ROW_TABLE.count());
            ROW_TABLE.read(SEL_ROW);
            ROW_TO_SCREEN();
        }
    } else if (key == k::PgDn) {
        POSITION_AFTER_PAGE();
        LOAD_PAGE_FORWARD();
    } else if (key == k::CtrlPgDn) {
        LOAD_BOTTOM_PAGE();
        SEL_ROW = static_cast<int>(ROW_TABLE.count());
    } else if (key == k::Up) {
        POSITION_BEFORE_PAGE();
        PREPEND_PREVIOUS_ROW();
        if (ROW_FOUND) {
            window_->list_scroll(-1);
            SEL_ROW = 1;
            ROW_TABLE.read(1);
            ROW_TO_SCREEN();
        }
    } else if (key == k::PgUp) {
        POSITION_BEFORE_PAGE();
        LOAD_PAGE_BACKWARD();
    } else if (key == k::CtrlPgUp) {
        LOAD_TOP_PAGE();
        SEL_ROW = 1;
    }
}

// Steps 2-5 of a key on a list with a locator: the typed text, the cursor, the typing pause and
// the search. False when another character or Backspace is already waiting.
template <class Row>
bool BrowseList<Row>::locator_steps(int key) {
    const LocatorSpec& loc = *def_.locator;
    if (detail::is_locator_char(key)) {
        if (LOCATOR_LEN < loc.width) {
            LOCATOR =
                LOCATOR.substr(0, static_cast<std::size_t>(LOCATOR_LEN)) + static_cast<char>(key);
            ++LOCATOR_LEN;
        }
    } else if (key == rt::key::Backspace) {
        if (LOCATOR_LEN > 0) {
            --LOCATOR_LEN;
            LOCATOR = LOCATOR.substr(0, static_cast<std::size_t>(LOCATOR_LEN));
        }
    } else {
        LOCATOR_LEN = 0;
        LOCATOR.clear();
    }
    show_locator();
    window_->show_cursor(loc.row, loc.col + LOCATOR_LEN);

    // The pause is a duration on the monotonic clock, so midnight cannot stretch or cut it.
    TYPED_AT = rt::clock().monotonic_ms();
    if (rt::console().wait_key_until(TYPED_AT + detail::kTypingPauseMs)) {
        const int waiting = rt::console().key_waiting();
        if (detail::is_locator_char(waiting) || waiting == rt::key::Backspace) return false;
    }

    if (LOCATOR_LEN > 0) {
        loc.receive(rt::trim_right(LOCATOR));
        file_.set_at_value(def_.key);
        file_.next();
        if (file_.error_number() != 0 && file_.eof()) {
            // Beyond the last key value: land on the last record.
            file_.set_start(def_.key);
            file_.previous();
        }
        TARGET_POS = file_.position();
        file_.skip(-1);
        ROW_TABLE.empty();
        LOAD_PAGE_FORWARD();
    }
    return true;
}

template <class Row>
void BrowseList<Row>::show_locator() {
    const LocatorSpec& loc = *def_.locator;
    window_->show(loc.row, loc.col, rt::fit(LOCATOR, static_cast<std::size_t>(loc.width)),
                  loc.color);
}

template <class Row>
bool BrowseList<Row>::read_failed(bool gone_ok) {
    const int e = file_.error_number();
    if (e == 0) return false;
    if (e == rt::err::kRecordNotAvailable || (gone_ok && e == rt::err::kRecordNotFound))
        return true;
    // Enter at the prompt goes on as if the order ended at the record that cannot be read.
    const std::string& name = file_.name();
    rt::failure_prompt(
        "Error: " + file_.error_text() + " Reading " + name.substr(0, name.find('.')),
        rt::describe_failure(file_));
    return true;
}

template <class Row>
void BrowseList<Row>::call_form(Request code) {
    REQUEST = code;
    def_.form();
}

// ---- The routines ----

template <class Row>
void BrowseList<Row>::RECORD_TO_ROW() {
    def_.RECORD_TO_ROW(ROW);
    ROW.POS = file_.position();
}

template <class Row>
void BrowseList<Row>::ROW_TO_KEY() {
    def_.ROW_TO_KEY(ROW);
}

template <class Row>
void BrowseList<Row>::ROW_TO_SCREEN() {
    window_->list_row(SEL_ROW, def_.ROW_TO_SCREEN(ROW));
}

template <class Row>
bool BrowseList<Row>::FETCH_SELECTED() {
    if (!ROW_TABLE.read(SEL_ROW)) return false;
    file_.get(ROW.POS);
    return !read_failed(true) && ROW.POS != 0;
}

template <class Row>
void BrowseList<Row>::APPEND_NEXT_ROW() {
    ROW_FOUND = 0;
    // At the end the read fails (33) and leaves buffer and cursor as they were, which answers
    // "is anything after it" with one query instead of two.
    file_.next();
    if (read_failed()) return;
    ROW_FOUND = 1;
    RECORD_TO_ROW();
    ROW_TABLE.append();
    ROW_TABLE.read(static_cast<long>(ROW_TABLE.count()) - PAGE_ROWS);
    ROW_TABLE.remove_current();
}

template <class Row>
void BrowseList<Row>::PREPEND_PREVIOUS_ROW() {
    ROW_FOUND = 0;
    file_.previous();  // fails (33) at the beginning, as next() does at the end
    if (read_failed()) return;
    ROW_FOUND = 1;
    RECORD_TO_ROW();
    ROW_TABLE.insert(1);
    ROW_TABLE.read(PAGE_ROWS + 1);
    ROW_TABLE.remove_current();
}

template <class Row>
void BrowseList<Row>::POSITION_AFTER_PAGE() {
    ROW_TABLE.read(static_cast<long>(ROW_TABLE.count()));
    ROW_TO_KEY();
    file_.set_at_value_pos(def_.key, ROW.POS);
    file_.next();
}

template <class Row>
void BrowseList<Row>::POSITION_BEFORE_PAGE() {
    ROW_TABLE.read(1);
    ROW_TO_KEY();
    file_.set_at_value_pos(def_.key, ROW.POS);
    file_.previous();
}

template <class Row>
void BrowseList<Row>::PAINT_PAGE() {
    int bar = SEL_ROW;
    const int n = static_cast<int>(ROW_TABLE.count());
    for (SEL_ROW = 1; SEL_ROW <= n; ++SEL_ROW) {
        ROW_TABLE.read(SEL_ROW);
        ROW_TO_SCREEN();
        if (ROW.POS == TARGET_POS) bar = SEL_ROW;
    }
    for (; SEL_ROW <= PAGE_ROWS; ++SEL_ROW) window_->list_blank(SEL_ROW);
    SEL_ROW = bar;
    TARGET_POS = 0;
    file_.clear();
}

template <class Row>
void BrowseList<Row>::LOAD_PAGE_FORWARD() {
    const std::size_t at_start = ROW_TABLE.count();
    for (int i = 0; i < PAGE_ROWS; ++i) {
        APPEND_NEXT_ROW();
        if (!ROW_FOUND) {
            if (at_start == 0) {
                LOAD_BOTTOM_PAGE();
                return;
            }
            break;
        }
    }
    PAINT_PAGE();
}

template <class Row>
void BrowseList<Row>::LOAD_PAGE_BACKWARD() {
    for (int i = 0; i < PAGE_ROWS; ++i) {
        PREPEND_PREVIOUS_ROW();
        if (!ROW_FOUND) break;
    }
    PAINT_PAGE();
}

template <class Row>
void BrowseList<Row>::LOAD_TOP_PAGE() {
    ROW_TABLE.empty();
    file_.clear(-1);
    ROW.POS = 0;
    file_.set_start(def_.key);
    for (SEL_ROW = 1; SEL_ROW <= PAGE_ROWS; ++SEL_ROW) {
        APPEND_NEXT_ROW();
        if (!ROW_FOUND) break;
    }
    SEL_ROW = 1;
    PAINT_PAGE();
}

template <class Row>
void BrowseList<Row>::LOAD_BOTTOM_PAGE() {
    const int bar = SEL_ROW;
    ROW_TABLE.empty();
    file_.clear(1);
    ROW.POS = INT32_MAX;
    file_.set_start(def_.key);
    for (SEL_ROW = PAGE_ROWS; SEL_ROW >= 1; --SEL_ROW) {
        PREPEND_PREVIOUS_ROW();
        if (!ROW_FOUND) break;
    }
    SEL_ROW = bar;
    PAINT_PAGE();
}

template <class Row>
void BrowseList<Row>::LOAD_PAGE_AT_RECORD() {
    file_.set_at_value_pos(def_.key, TARGET_POS);
    if (TARGET_POS == 0) {
        file_.next();
        TARGET_POS = file_.position();
        file_.skip(-1);
    }
    ROW_TABLE.empty();
    LOAD_PAGE_FORWARD();
}

template <class Row>
void BrowseList<Row>::REFRESH_PAGE() {
    if (ROW_TABLE.read(1)) {
        ROW_TO_KEY();
        file_.set_at_value_pos(def_.key, ROW.POS);
    } else {
        file_.set_start(def_.key);
    }
    ROW_TABLE.empty();
    LOAD_PAGE_FORWARD();
}

}  // namespace browse
