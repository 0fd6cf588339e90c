// TAB_TEXTO: the search window. The typed words are looked for in every searched field of the
// guide (case and accents do not count); the operators found are listed in call-sign order, a
// page of 13 at a time, with a bar, and Enter shows the selected one in FORM_SEN.
//
// Invariants: only the page is held (`page`, in result order, entry i on list row i + 1, and
// `rows`, the values it shows); every move asks the search for the results next to the page's
// first or last entry, so writes meanwhile cannot invalidate it. The record buffer and REQUEST
// are given back as they were when the window closes, so the screen beneath goes on as before.
#include <string>
#include <vector>

#include "data/found_count.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/core/clock.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"
#include "runtime/textindex/text_search.h"
#include "search/search.h"

namespace {

namespace k = rt::key;

constexpr int kColor = 0x71;
constexpr int kEntryRow = 2, kEntryCol = 17, kEntryWidth = 30;
constexpr int kListRow = 4, kPageRows = 13;
constexpr std::int64_t kTypingPauseMs = 500;  // as the look-ups' locators
constexpr int kCountCol = 24, kCountWidth = 26;

// What a list row shows of one operator.
struct Row {
    std::string senal, nombres, poblacion;  // code page 850
};

bool types(int key) {
    return key >= 32 && key <= 254;
}
// Keys that change the entry: the search waits while more of them follow.
bool edits(int key) {
    return types(key) || key == k::Backspace || key == k::Del;
}

class SearchWindow {
  public:
    SearchWindow() : search_(GRADIO) {}

    void run() {
        const Request saved_request = REQUEST;
        const GradioRecord saved_record = GRA;
        rt::Window window(window_spec());
        window_ = &window;
        refresh();
        for (;;) {
            REQUEST = saved_request;
            window.clear_armed();
            for (int key :
                 {k::CtrlEsc, k::CtrlEnter, k::Esc, k::Left, k::Right, k::Home, k::End, k::Del})
                window.arm(key);
            window.show_cursor(kEntryRow, kEntryCol + cursor_);
            window.accept();
            const int key = window.keycode();
            if (key == k::Esc || key == k::CtrlEsc) break;
            if (edits(key)) {
                edit(key);
            } else if (key == k::Left || key == k::Right || key == k::Home || key == k::End) {
                move_cursor(key);
            } else if (key == k::Enter || key == k::CtrlEnter) {
                open_form(saved_request);
            } else if (!move(key)) {
                rt::console().beep();
            }
        }
        REQUEST = saved_request;
        GRA = saved_record;
        window_ = nullptr;
    }

  private:
    rt::WindowSpec window_spec() {
        std::vector<rt::Element> e = {
            rt::text(2, 3, "BUSCAR TEXTO:", 0x78),
            rt::field(
                kEntryRow, kEntryCol, kEntryWidth, [this] { return rt::fit(entry_, kEntryWidth); },
                kColor),
            rt::text(18, 3, "MAS DATOS = ENTER", 0x7E),
            rt::field(
                18, kCountCol, kCountWidth, [this] { return rt::fit(count_text_, kCountWidth); },
                kColor),
            rt::text(18, 53, "ESC = VOLVER", 0x7E),
            rt::stop_list(rt::ListSpec{
                .row = kListRow,
                .rows = kPageRows,
                .bar_col = 2,
                .bar_width = 64,
                .columns = {{.col = 3, .width = 6},
                            {.col = 11, .width = 36},
                            {.col = 48, .width = 17}},
                .sel_row = &sel_row_,
                .filled = [this] { return static_cast<int>(page_.size()); },
            }),
        };
        return guide::guide_window({.col = 8, .width = 67, .color = kColor}, std::move(e));
    }

    // --- The entry ---
    // A key that leaves the entry as it is (a full entry, Backspace at its start, Del at its
    // end) still ends the typing: the search an earlier key left pending follows the pause.
    void edit(int key) {
        const auto at = static_cast<std::size_t>(cursor_);
        if (types(key)) {
            if (entry_.size() >= kEntryWidth) {
                rt::console().beep();
            } else {
                entry_.insert(at, 1, static_cast<char>(key));
                ++cursor_;
                pending_ = true;
            }
        } else if (key == k::Backspace && cursor_ > 0) {
            entry_.erase(at - 1, 1);
            --cursor_;
            pending_ = true;
        } else if (key == k::Del && at < entry_.size()) {
            entry_.erase(at, 1);
            pending_ = true;
        }
        if (!pending_) return;
        window_->display();
        window_->show_cursor(kEntryRow, kEntryCol + cursor_);
        // The results follow after the typing pause, measured on the monotonic clock.
        const std::int64_t typed_at = rt::clock().monotonic_ms();
        if (rt::console().wait_key_until(typed_at + kTypingPauseMs) &&
            edits(rt::console().key_waiting()))
            return;
        refresh();
    }

    void move_cursor(int key) {
        const int end = static_cast<int>(entry_.size());
        if (key == k::Left && cursor_ > 0) --cursor_;
        if (key == k::Right && cursor_ < end) ++cursor_;
        if (key == k::Home) cursor_ = 0;
        if (key == k::End) cursor_ = end;
    }

    // --- The results ---
    // The words as they stand: the count and the first page.
    void refresh() {
        pending_ = false;
        search_.set_words(rt::split_words(entry_));
        const std::int64_t n = search_.count();
        if (n < 0)
            count_text_ = GRADIO.error_text();
        else
            count_text_ = found_count_text(n);
        set_page(n > 0 ? search_.after(nullptr, kPageRows) : std::vector<rt::SearchPlace>{});
        sel_row_ = 1;
        window_->display();
    }

    // Paging keys the list hands over; false for a key that has no role here.
    bool move(int key) {
        if (key == k::Down || key == k::Up) {
            if (page_.empty()) return true;
            const bool down = key == k::Down;
            auto one = down ? search_.after(&page_.back(), 1) : search_.before(&page_.front(), 1);
            if (one.empty()) return true;
            Row r = row_of(one[0]);
            const bool full = page_.size() == kPageRows;
            if (down) {
                if (full) {
                    page_.erase(page_.begin());
                    rows_.erase(rows_.begin());
                    window_->list_scroll(1);
                }
                page_.push_back(one[0]);
                rows_.push_back(r);
                sel_row_ = static_cast<int>(page_.size());
            } else {
                if (full) {
                    page_.pop_back();
                    rows_.pop_back();
                }
                window_->list_scroll(-1);
                page_.insert(page_.begin(), one[0]);
                rows_.insert(rows_.begin(), r);
                sel_row_ = 1;
            }
            paint_row(sel_row_);
            return true;
        }
        if (key == k::PgDn || key == k::PgUp) {
            if (page_.empty()) return true;
            std::vector<rt::SearchPlace> all = page_;
            if (key == k::PgDn) {
                auto more = search_.after(&page_.back(), kPageRows);
                if (more.empty()) return true;
                all.insert(all.end(), more.begin(), more.end());
                all.erase(all.begin(), all.end() - std::min<std::ptrdiff_t>(kPageRows, all.size()));
            } else {
                auto more = search_.before(&page_.front(), kPageRows);
                if (more.empty()) return true;
                all.insert(all.begin(), more.rbegin(), more.rend());
                all.resize(std::min<std::size_t>(kPageRows, all.size()));
            }
            set_page(std::move(all));
            sel_row_ = std::min(sel_row_, static_cast<int>(page_.size()));
            return true;
        }
        if (key == k::CtrlPgUp) {
            set_page(search_.after(nullptr, kPageRows));
            sel_row_ = 1;
            return true;
        }
        if (key == k::CtrlPgDn) {
            auto last = search_.before(nullptr, kPageRows);
            set_page({last.rbegin(), last.rend()});
            sel_row_ = std::max(1, static_cast<int>(page_.size()));
            return true;
        }
        return false;
    }

    // Shows FORM_SEN on the selected operator, as the look-ups do, and comes back to the page.
    void open_form(std::int16_t saved_request) {
        if (page_.empty()) return;
        GRADIO.get(page_[static_cast<std::size_t>(sel_row_ - 1)].pos);
        if (GRADIO.error_number() != 0) return rt::console().beep();
        REQUEST = request::kChange;
        FORM_SEN();
        REQUEST = saved_request;
    }

    Row row_of(const rt::SearchPlace& p) {
        GRADIO.get(p.pos);
        if (GRADIO.error_number() != 0) return {};
        return {GRA.SENAL.str(), GRA.NOMBRES.str(), GRA.POBLACION.str()};
    }

    void set_page(std::vector<rt::SearchPlace> page) {
        page_ = std::move(page);
        rows_.clear();
        for (const rt::SearchPlace& p : page_) rows_.push_back(row_of(p));
        for (int i = 1; i <= kPageRows; ++i) paint_row(i);
    }

    void paint_row(int i) {
        if (i > static_cast<int>(rows_.size())) return window_->list_blank(i);
        const Row& r = rows_[static_cast<std::size_t>(i - 1)];
        window_->list_row(i, {r.senal, r.nombres, r.poblacion});
    }

    rt::TextSearch search_;
    rt::Window* window_ = nullptr;
    std::string entry_;     // code page 850, at most kEntryWidth characters
    int cursor_ = 0;        // the entry's cursor, 0 .. entry_.size()
    bool pending_ = false;  // the entry changed since the results were searched
    std::string count_text_;
    std::vector<rt::SearchPlace> page_;
    std::vector<Row> rows_;
    int sel_row_ = 1;
};

}  // namespace

void TAB_TEXTO() {
    SearchWindow w;
    w.run();
}
