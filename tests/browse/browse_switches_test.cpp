// The switches of the lists that maintain their file (add and delete through the form, the page
// read again after a write, Enter's repositioning when the record is gone) and a list without a
// locator, on a small list over the guide with a form that the test scripts.
#include <gtest/gtest.h>

#include <functional>

#include "browse/browse_list.h"
#include "runtime/console/keys.h"
#include "tests/lookup/guide_fixture.h"

namespace {

using namespace lookup_test;
namespace k = rt::key;

struct Row {
    std::int32_t POS = 0;
    Text<6> SENAL;
};

// What the form does this time; it sees REQUEST and the buffer as the list left them.
std::function<void()> g_form;
std::vector<int> g_requests;  // REQUEST at each call of the form

browse::ListDef<Row> make_def(bool maintains, bool with_locator) {
    browse::ListDef<Row> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_SENAL;
    d.window = {.row = 5,
                .col = 16,
                .rows = 20,
                .cols = 50,
                .color = 0x71,
                .from_beneath = false,
                .elements = {}};
    d.list = {
        .row = 4, .rows = 13, .bar_col = 2, .bar_width = 46, .columns = {{.col = 3, .width = 6}}};
    if (with_locator)
        d.locator = browse::LocatorSpec{
            .row = 2, .col = 28, .width = 6, .receive = [](std::string_view s) { GRA.SENAL = s; }};
    d.RECORD_TO_ROW = [](Row& r) { r.SENAL = GRA.SENAL; };
    d.ROW_TO_KEY = [](const Row& r) { GRA.SENAL = r.SENAL; };
    d.ROW_TO_SCREEN = [](const Row& r) { return std::vector<std::string>{r.SENAL.str()}; };
    d.form = [] {
        g_requests.push_back(REQUEST);
        if (g_form) g_form();
    };
    d.edits = d.reread_after_write = d.reposition_on_failed_read = maintains;
    return d;
}

void maintained_list() {
    static const browse::ListDef<Row> def = make_def(true, false);
    browse::browse(def);
}
void guide_list() {
    static const browse::ListDef<Row> def = make_def(false, true);
    browse::browse(def);
}

class BrowseSwitches : public GuideTest {
  protected:
    void SetUp() override {
        GuideTest::SetUp();
        g_form = nullptr;
        g_requests.clear();
        records = numbered(30);
        guide(records);
    }
    std::string call(int i) const { return list(i, 3, 6); }
    int bar_row() const {
        for (int i = 1; i <= 13; ++i)
            if (wattr(3 + i, 2) == reversed(0x71)) return i;
        return 0;
    }
    // The form's answers.
    static void add(const char* senal) {
        g_form = [senal] {
            GRA = op(senal, "NUEVO");
            GRADIO.add();
            if (GRADIO.error_number() == 0) REQUEST = 0;
        };
    }
    static void write_back() {
        g_form = [] {
            GRADIO.rewrite();
            if (GRADIO.error_number() == 0) REQUEST = 0;
        };
    }
    static void remove() {
        g_form = [] {
            GRADIO.remove();
            if (GRADIO.error_number() == 0) REQUEST = 0;
        };
    }
    std::vector<GradioRecord> records;
};

TEST_F(BrowseSwitches, InsAddsAndThePageOpensAtTheNewRecord) {
    add("CE1ABZ");  // between CE1AAZ (26th) and CE1BAA: fewer than a page follow it
    con.keys({k::Ins});
    EXPECT_FALSE(run(maintained_list));
    EXPECT_EQ(g_requests, std::vector<int>{1});
    EXPECT_EQ(GRADIO.record_count(), 31);
    // The last page (records 19-31 in key order), with the bar on the new record.
    EXPECT_EQ(call(1), "CE1AAS");
    EXPECT_EQ(call(9), "CE1ABZ");
    EXPECT_EQ(bar_row(), 9);
}

TEST_F(BrowseSwitches, InsLeftWithoutWritingChangesNothing) {
    con.keys({k::Down, k::Down, k::Ins});
    EXPECT_FALSE(run(maintained_list));
    EXPECT_EQ(g_requests, std::vector<int>{1});
    EXPECT_EQ(call(1), "CE1AAA");
    EXPECT_EQ(bar_row(), 3);
}

TEST_F(BrowseSwitches, EnterAfterAWriteReadsThePageAtTheRecord) {
    write_back();
    con.keys({k::End, k::Up, k::Enter});  // row 12: record 12
    EXPECT_FALSE(run(maintained_list));
    EXPECT_EQ(g_requests, std::vector<int>{2});
    EXPECT_EQ(call(1), records[11].SENAL.str());
    EXPECT_EQ(bar_row(), 1);
}

TEST_F(BrowseSwitches, DelKeepsTheBarOnItsRow) {
    struct Case {
        std::vector<int> moves;
        int bar;
        const char* top;  // list row 1 after the delete
        const char* at_bar;
    };
    for (const Case& c :
         {Case{{k::Down, k::Down}, 3, "CE1AAA", "CE1AAD"}, Case{{}, 1, "CE1AAB", "CE1AAB"},
          Case{{k::PgDn, k::PgDn, k::End}, 13, "CE1AAQ", "CE1BAC"}}) {
        GRADIO.close();
        g_requests.clear();
        guide(records);
        remove();
        for (int key : c.moves) con.keys({key});
        con.keys({k::Del});
        EXPECT_FALSE(run(maintained_list));
        EXPECT_EQ(g_requests, std::vector<int>{3});
        EXPECT_EQ(GRADIO.record_count(), 29);
        EXPECT_EQ(bar_row(), c.bar);
        EXPECT_EQ(call(1), c.top);
        EXPECT_EQ(call(c.bar), c.at_bar);
    }
}

TEST_F(BrowseSwitches, DeletingTheOnlyRecordLeavesAnEmptyPageThatOffersToAdd) {
    GRADIO.close();
    guide({op("CE1AAA", "UNO")});
    remove();
    con.keys({k::Del});
    con.delay(600);
    con.then([] { g_form = nullptr; });  // the add form is left without writing
    con.keys({k::Enter});
    EXPECT_TRUE(run(maintained_list)) << "still empty after the add form: the list closes";
    EXPECT_EQ(g_requests, (std::vector<int>{3, 1}));
}

// The record of a row is gone when Enter reads it: a list that maintains its file rebuilds the
// page at the file's current record without calling the form; a guide look-up does nothing.
TEST_F(BrowseSwitches, EnterOnARecordThatIsGone) {
    struct Case {
        void (*procedure)();
        const char* top;
        int bar;
    };
    for (const Case& c : {Case{maintained_list, "CE1AAD", 1}, Case{guide_list, "CE1AAA", 5}}) {
        GRADIO.close();
        g_requests.clear();
        guide(records);
        con.keys({k::Down, k::Down, k::Down, k::Down});  // row 5: CE1AAE
        con.then([] {
            GRADIO.get(5);
            GRADIO.remove();
            GRADIO.get(4);  // CE1AAD is the current record when Enter comes
        });
        con.keys({k::Enter});
        EXPECT_FALSE(run(c.procedure));
        EXPECT_TRUE(g_requests.empty()) << "no form for a record that is gone";
        EXPECT_EQ(call(1), c.top);
        EXPECT_EQ(bar_row(), c.bar);
    }
}

TEST_F(BrowseSwitches, WithoutALocatorCharactersDoNothing) {
    con.keys({k::Down});
    con.type("CE1ABC");
    con.keys({k::Backspace});
    EXPECT_FALSE(run(maintained_list));
    EXPECT_EQ(call(1), "CE1AAA");
    EXPECT_EQ(bar_row(), 2);
    EXPECT_TRUE(g_requests.empty());
    EXPECT_EQ(clock.mono_ms, 1000) << "no typing pause without a locator";
}

}  // namespace
