// The search over the index: the same records, count and order whichever way a page is found,
// paging both ways from any place, and words that look like query syntax taken as text.
#include "runtime/textindex/text_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/isam/test_file.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

// More records than TextSearch::kFewMatches hold the group "ABC", so its pages come from the
// rows in order; "XYZ" is rare, so its pages come from its records sorted.
std::vector<Rec> guide() {
    std::vector<Rec> out;
    // Of the 4700 records 49 get "xyz" (i = 0, 97, ... 4656), 358 get "QAB" and the other 4293 get
    // "ABC".
    for (int i = 0; i < 4700; ++i) {
        // Room for a letter, five digits and the closing zero, which also fills the six bytes of
        // NAME exactly.
        char name[8];
        // Names not in position order, some in lower case, one blank.
        std::snprintf(name, sizeof name, "%c%05d", "nmk"[i % 3], (i * 7919) % 100000);
        // The test for 97 comes first, so a multiple of both 97 and 13, such as 1261, is "xyz".
        // The numbers in the names do not repeat, because 7919 shares no factor with 100000;
        // KEY_NAME is unique and needs that. For the same reason just one record may be blank.
        const char* grp = i % 97 == 0 ? "xyz" : i % 13 == 0 ? "QAB" : "ABC";
        out.push_back(rec(i == 10 ? "" : name, grp, static_cast<std::int16_t>(i)));
    }
    return out;
}

// Has to fold exactly as the layout's search description does, or the expected keys and matches
// would differ from those of the index.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The results as the rule states them, worked out record by record.
std::vector<rt::SearchPlace> expected(const std::vector<Rec>& recs,
                                      const std::vector<std::string>& words) {
    std::vector<rt::SearchPlace> out;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        std::vector<std::string> fields{upper(r.NAME.trimmed()), upper(r.GRP.trimmed()),
                                        upper(r.FLAG.trimmed())};
        // Each word must lie inside a single field, but different words may lie in different
        // fields. "ABCX" therefore finds nothing, although GRP "ABC" and FLAG "X" are both there.
        // With no words all_of is true and the record counts as found.
        bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
            return std::any_of(fields.begin(), fields.end(), [&](const std::string& f) {
                return f.find(upper(w)) != std::string::npos;
            });
        });
        // The key is the folded name with its trailing blanks, not the trimmed one. Positions
        // start at 1, so index 0 becomes position 1.
        if (all)
            out.push_back({upper(std::string(r.NAME.view())), static_cast<std::int32_t>(i + 1)});
    }
    // Key order first, then position, so that records with equal keys would still have one fixed
    // order.
    std::sort(out.begin(), out.end(), [](const rt::SearchPlace& a, const rt::SearchPlace& b) {
        return a.key != b.key ? a.key < b.key : a.pos < b.pos;
    });
    return out;
}

// The 4700 records are written once and shared by the tests of the suite, so a test here must only
// read them. A test that writes makes a folder of its own.
class TextSearchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new rt::TempDir;
        recs_ = new std::vector<Rec>(guide());
        make_file(dir_->path(), *recs_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete recs_;
    }
    static rt::TempDir* dir_;
    static std::vector<Rec>* recs_;
};
rt::TempDir* TextSearchTest::dir_ = nullptr;
std::vector<Rec>* TextSearchTest::recs_ = nullptr;

struct QueryCase {
    const char* name;
    const char* text;
};

// The names become part of the test names, so they must be unique and made of letters and digits.
// Upper and lower case are mixed in the texts to exercise the folding.
const QueryCase kQueries[] = {
    {"ManyHoldTheWord", "abc"},
    {"FewHoldTheWord", "XYZ"},
    {"TwoLongWords", "xyz M0"},
    {"ShortWordsOnly", "b 0"},
    {"ManyAndAShortWord", "ABC 12"},
    {"FewAndAShortWord", "xyz 1"},
    {"ManyAndFewLongWords", "abc N00"},
    {"TwoLongWordsOfFew", "n00 N001"},
    {"LongWordAcrossFieldsFindsNothing", "ABCX"},
    {"NoWordsFindsAll", "   "},
};

class Queries : public TextSearchTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, CountAndEveryPageBothWaysFollowTheRule) {
    const std::vector<std::string> words = rt::split_words(GetParam().text);
    const std::vector<rt::SearchPlace> want = expected(*recs_, words);
    Open f(dir_->path());
    ASSERT_EQ(f.file.error_number(), 0);
    rt::TextSearch search(f.file);
    search.set_words(words);
    EXPECT_EQ(search.count(), static_cast<std::int64_t>(want.size()));
    // Forward from the first, a page of 13 at a time.
    std::vector<rt::SearchPlace> got;
    // The last place received is the cursor for the next page, and null asks from the start. A
    // page shorter than 13 ends the loop: the 49 records of "XYZ" come as 13, 13, 13 and 10. A
    // total that divides by 13 costs one more, empty page.
    for (;;) {
        auto page = search.after(got.empty() ? nullptr : &got.back(), 13);
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
        got.insert(got.end(), page.begin(), page.end());
        if (page.size() < 13) break;
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    // Backward from the last.
    std::vector<rt::SearchPlace> back;
    for (;;) {
        // A page going backward lists the nearest place first, so the joined pages run from last
        // to first and are turned round before the comparison.
        auto page = search.before(back.empty() ? nullptr : &back.back(), 13);
        back.insert(back.end(), page.begin(), page.end());
        if (page.size() < 13) break;
    }
    std::reverse(back.begin(), back.end());
    EXPECT_TRUE(back == want);
    // From a place in the middle, both ways.
    if (want.size() > 4) {
        // More than four results guarantee two neighbours on both sides: with 5, mid is 2, next
        // holds 3 and 4, prev holds 1 and 0. The starting place itself is in neither page.
        const std::size_t mid = want.size() / 2;
        auto next = search.after(&want[mid], 2);
        auto prev = search.before(&want[mid], 2);
        ASSERT_EQ(next.size(), 2u);
        ASSERT_EQ(prev.size(), 2u);
        EXPECT_EQ(next[0], want[mid + 1]);
        EXPECT_EQ(prev[0], want[mid - 1]);
        EXPECT_EQ(prev[1], want[mid - 2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Queries, ::testing::ValuesIn(kQueries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextSearchTest, TheGuideHoldsAWordOfManyAndAWordOfFew) {
    Open f(dir_->path());
    rt::TextSearch search(f.file);
    search.set_words({"ABC"});
    // Guards the premise of the query cases: one word above the limit and one far below it. If the
    // limit or the guide changes so that one way is no longer reached, this fails.
    EXPECT_GT(search.count(), rt::TextSearch::kFewMatches);
    search.set_words({"XYZ"});
    EXPECT_LT(search.count(), 100);
}

TEST_F(TextSearchTest, TheRecordWithoutANameComesFirst) {
    Open f(dir_->path());
    rt::TextSearch search(f.file);
    search.set_words({"ABC"});
    auto first = search.after(nullptr, 1);
    ASSERT_EQ(first.size(), 1u);
    // The blank name belongs to i = 10, hence position 11. Its group is "ABC", as 10 divides by
    // neither 97 nor 13, and six blanks sort before letters.
    EXPECT_EQ(first[0].pos, 11);
    EXPECT_EQ(first[0].key, "      ");
}

TEST_F(TextSearchTest, WordsThatLookLikeQuerySyntaxAreText) {
    Open f(dir_->path());
    rt::TextSearch search(f.file);
    // No field holds these characters in this order, so as plain text each finds nothing. Read as
    // syntax some would match: a quoted ABC would find 4293 records, and % or _ as wildcards would
    // find plenty.
    for (const char* w : {"A\"B", "\"ABC\"", "AB*", "NEAR(ABC", "OR", "ABC)", "'--", "%", "_"}) {
        search.set_words({w});
        EXPECT_EQ(search.count(), 0) << w;
        EXPECT_TRUE(search.after(nullptr, 13).empty()) << w;
        EXPECT_EQ(f.file.error_number(), 0) << w << ": " << f.file.error_detail();
    }
}

// Counts are exact with positions left empty by deletes, whether the candidates are walked in
// result order (many) or found one by one (few).
TEST(TextSearch, CountsRightAfterDeletes) {
    rt::TempDir dir;
    const std::vector<Rec> recs = guide();
    make_file(dir.path(), recs);
    Open f(dir.path());
    std::vector<std::int32_t> gone;
    for (std::int32_t pos = 2; pos <= static_cast<std::int32_t>(recs.size()); pos += 47) {
        f.file.get(pos);
        f.file.remove();
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
        gone.push_back(pos);
    }
    rt::TextSearch search(f.file);
    for (const char* text : {"ABC 12", "xyz 1", "abc N00", "b 0"}) {
        const std::vector<std::string> words = rt::split_words(text);
        std::int64_t want = 0;
        for (const rt::SearchPlace& p : expected(recs, words))
            want += std::find(gone.begin(), gone.end(), p.pos) == gone.end();
        search.set_words(words);
        EXPECT_EQ(search.count(), want) << text;
    }
}

TEST(TextSearch, FollowsWritesAndReportsAFileNotOpen) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("ALFA", "GA"), rec("BETA", "GB")});
    Open f(dir.path());
    rt::TextSearch search(f.file);
    search.set_words({"gam"});
    EXPECT_EQ(search.count(), 0);
    // add() stores what is in the buffer that the file was opened with, so the record is put there
    // first. It becomes position 3, after the two from make_file.
    f.buf = rec("GAMMA", "GC");
    f.file.add();
    ASSERT_EQ(f.file.error_number(), 0);
    // The words are set again after the write, so this does not show whether a count taken earlier
    // would be refreshed.
    search.set_words({"gam"});
    EXPECT_EQ(search.count(), 1);
    auto hits = search.after(nullptr, 13);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].pos, 3);
    f.file.close();
    search.set_words({"ALFA"});
    // On a closed file the count is -1, which sets a failure apart from a search that finds
    // nothing; the reason is left in the file's error number.
    EXPECT_EQ(search.count(), -1);
    EXPECT_EQ(f.file.error_number(), rt::err::kFileNotOpen);
}

}  // namespace
}  // namespace isam_test
