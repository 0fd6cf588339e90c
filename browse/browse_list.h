// The browse list: the one scrolling list behind the six guide look-ups and the three
// statistics lists.
//
// A list shows the records of one file in the order of one key, PAGE_ROWS at a time, with a
// selection bar, paging keys, an optional type-ahead locator and a detail form on Enter. Only the
// records of the page are ever held (the page table ROW_TABLE); moving by one row reads one
// record and scrolls the list area instead of repainting it.
//
// An instance binds the model to:
//   - the file and its key;
//   - a page-table entry type `Row` with a member `std::int32_t POS` (the record position) plus
//     copies of the key components and of the shown fields;
//   - RECORD_TO_ROW (buffer -> entry; the model sets POS), ROW_TO_KEY (entry's key components ->
//     buffer) and ROW_TO_SCREEN (entry -> the values of the row's columns, code page 850);
//   - the window table (position, size, colour, frame, texts, shadow; no stops: the model adds
//     the invisible first stop, the invisible stop before the list and the list itself);
//   - the row layout (ListLayout: list row 1, PAGE_ROWS, bar columns, columns); the list area
//     scrolled by Up and Down is the bar area (SCROLL_ROWS = PAGE_ROWS, SCROLL_COLS = bar width);
//   - the locator (window position, width, colour and the function that receives the typed
//     text), or none;
//   - the detail form, called with the record in the buffer and REQUEST set (1 add, 2 change,
//     3 delete); it answers REQUEST = 0 when it wrote the file;
//   - the switches of the lists that maintain their file (all off for the guide look-ups);
//   - the search window that F3 and Ctrl-F open over the list, or none.
//
// Declaring an instance (a sketch of a statistics list):
//
//   struct ComunaRow {
//       std::int32_t POS = 0;
//       Text<17> COMUNA;
//   };
//   void ESTCOMUNAS() {
//       static const browse::ListDef<ComunaRow> def = [] {
//           browse::ListDef<ComunaRow> d;
//           d.file = &ESTADIST;
//           d.key = EST_KEY_COMUNA;
//           d.window = {.row = 6, .col = 23, .rows = 20, .cols = 34, .color = 0x7E,
//                       .from_beneath = true, .elements = {/* areas, frame, texts */}};
//           d.list = {.row = 6, .rows = 13, .bar_col = 6, .bar_width = 19,
//                     .columns = {{.col = 7, .width = 17}}};
//           d.locator = browse::LocatorSpec{.row = 4, .col = 15, .width = 17, .color = 0x71,
//               .receive = [](std::string_view s) { EST.COMUNA = s; }};
//           d.RECORD_TO_ROW = [](ComunaRow& r) { r.COMUNA = EST.COMUNA; };
//           d.ROW_TO_KEY = [](const ComunaRow& r) { EST.COMUNA = r.COMUNA; };
//           d.ROW_TO_SCREEN = [](const ComunaRow& r) {
//               return std::vector<std::string>{r.COMUNA.str()};
//           };
//           d.form = FORM_COMU;
//           d.edits = d.reread_after_write = d.reposition_on_failed_read = true;
//           return d;
//       }();
//       browse::browse(def);
//   }
//
// Model behaviour in short (the routines are members of BrowseList, named as the lists name
// them): set-up saves REQUEST, opens the window, turns the key cache on (share 0.25) and loads
// the top page. Every pass of the loop restores REQUEST and arms Ctrl-Esc and Ctrl-Enter (and,
// with a search window, F3 and Ctrl-F, which open it).
// A key handed over by the list field: an empty page calls the form in add mode (and closes the
// list when it is still empty); the locator steps (typing, Backspace, the half-second pause
// measured on the monotonic clock, the search); then the action: Ins (edits), Enter/Ctrl-Enter,
// Del (edits), Down, PgDn, Ctrl-PgDn, Up, PgUp, Ctrl-PgUp. Leaving empties the page table and
// turns the key cache off; REQUEST holds its value of entry again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "runtime/core/memory_table.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/screen/window.h"

namespace browse {

// Where the list rows are and what a row shows.
struct ListLayout {
    int row = 4;                          // window row of list row 1
    int rows = 13;                        // PAGE_ROWS (and SCROLL_ROWS)
    int bar_col = 2, bar_width = 46;      // window columns of the bar (SCROLL_COLS = bar_width)
    std::vector<rt::ListColumn> columns;  // in the order ROW_TO_SCREEN gives the values
};

// The type-ahead search field.
struct LocatorSpec {
    int row = 2, col = 1;  // window position of the field
    int width = 1;         // characters taken (the size of the key's first component)
    int color = rt::kInherit;
    // Puts the typed text (trailing blanks removed) into the key's first component in the
    // record buffer; the field pads it with blanks.
    void (*receive)(std::string_view typed) = nullptr;
};

template <class Row>
struct ListDef {
    rt::IndexedFile* file = nullptr;
    int key = 1;
    rt::WindowSpec window;
    ListLayout list;
    std::optional<LocatorSpec> locator;  // none: characters and Backspace do nothing
    void (*RECORD_TO_ROW)(Row& row) = nullptr;
    void (*ROW_TO_KEY)(const Row& row) = nullptr;
    std::vector<std::string> (*ROW_TO_SCREEN)(const Row& row) = nullptr;
    void (*form)() = nullptr;
    // Ins opens the form in add mode, Del in delete mode.
    bool edits = false;
    // After a write the page is read again: LOAD_PAGE_AT_RECORD after an add or a change,
    // REFRESH_PAGE (bar kept on its row through DELETE_ROW) after a delete.
    bool reread_after_write = false;
    // Enter on a row whose record can no longer be read rebuilds the page at the file's current
    // position instead of doing nothing.
    bool reposition_on_failed_read = false;
    // The search window F3 and Ctrl-F open over the list; the list is as it was when it closes.
    // None: those keys only beep.
    void (*search)() = nullptr;
};

// Runs the list until the user leaves it (Esc, Ctrl-Esc, or a file still empty after the form).
template <class Row>
void browse(const ListDef<Row>& def);

// The model's state and routines; browse() is the whole of its use. Public so that tests and
// benchmarks can look at the state the routines keep.
template <class Row>
class BrowseList {
  public:
    explicit BrowseList(const ListDef<Row>& def);
    BrowseList(const BrowseList&) = delete;
    BrowseList& operator=(const BrowseList&) = delete;

    // Set-up, event loop, leaving.
    void run();

    // The fifteen routines.
    void RECORD_TO_ROW();
    void ROW_TO_KEY();
    void ROW_TO_SCREEN();
    bool FETCH_SELECTED();  // false when the entry or its record cannot be read
    void APPEND_NEXT_ROW();
    void PREPEND_PREVIOUS_ROW();
    void POSITION_AFTER_PAGE();
    void POSITION_BEFORE_PAGE();
    void PAINT_PAGE();
    void LOAD_PAGE_FORWARD();
    void LOAD_PAGE_BACKWARD();
    void LOAD_TOP_PAGE();
    void LOAD_BOTTOM_PAGE();
    void LOAD_PAGE_AT_RECORD();
    void REFRESH_PAGE();

    // Procedure state.
    Row ROW{};
    rt::MemoryTable<Row> ROW_TABLE{ROW};
    int SEL_ROW = 1;
    int LIST_TOP = 0, LIST_LEFT = 0;
    int PAGE_ROWS;
    int ROW_FOUND = 0;
    std::int32_t TARGET_POS = 0;
    std::int32_t HAS_RECORDS = 1;
    Request SAVED_REQUEST = request::kDone;
    std::string LOCATOR;  // the typed prefix (at most the locator's width)
    std::int32_t LOCATOR_LEN = 0;
    std::int64_t TYPED_AT = 0;  // monotonic milliseconds of the last key handed to the locator
    int DELETE_ROW = 0;

  private:
    void handle_list_key(int key);
    bool locator_steps(int key);  // false: the typing goes on, skip the rest of this pass
    void show_locator();
    void call_form(Request request);
    // After a read: true when it failed; a failure other than the end of the order (or, with
    // `gone_ok`, a record no longer there) is the file layer's and goes to the stop prompt.
    bool read_failed(bool gone_ok = false);

    const ListDef<Row>& def_;
    rt::IndexedFile& file_;
    rt::Window* window_ = nullptr;
};

}  // namespace browse

#include "browse/browse_list_routines.h"
