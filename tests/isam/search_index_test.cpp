// The search index as one more file of the data file's set: written in every write's
// transaction, missing, stale or damaged ones found on open and by check, rebuilt with the keys.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "runtime/bulk/bulk.h"
#include "runtime/textindex/text_search.h"
#include "tests/isam/test_file.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

fs::path index_file(const fs::path& dir) {
    return rt::search_file_path(layout(), dir);
}

// Rows of a query on the index file, read by a connection of its own: "a|b|c" per row.
std::vector<std::string> rows(const fs::path& dir, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open_v2(index_file(dir).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"cannot open"};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        out.push_back(std::string("error ") + sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c > 0) row += "|";
                const void* p = sqlite3_column_blob(st, c);
                row.append(static_cast<const char*>(p), sqlite3_column_bytes(st, c));
            }
            out.push_back(row);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Positions whose stored text holds `word`, found through the trigram index.
std::vector<std::string> matching(const fs::path& dir, const std::string& word) {
    return rows(dir, "SELECT rowid FROM fts WHERE fts MATCH '\"" + word + "\"' ORDER BY rowid");
}

void expect_consistent(const fs::path& dir) {
    rt::CheckResult c = rt::check_file(layout(), dir);
    EXPECT_TRUE(c.consistent()) << c.status.detail << (c.problems.empty() ? "" : c.problems[0]);
}

TEST(SearchIndex, BuiltWithTheKeysFromEveryRecord) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("beta", "gx"), rec("", "zz"), rec("ALFA")});
    // Searched fields folded (ASCII capitals) and joined by a blank; order bytes of KEY_NAME,
    // blanks included, so the record without a name is there too.
    EXPECT_EQ(rows(dir.path(), "SELECT pos, k, folded FROM docs ORDER BY k, pos"),
              (std::vector<std::string>{"2|      |ZZ X", "3|ALFA  |ALFA X", "1|BETA  |BETA GX X"}));
    EXPECT_EQ(matching(dir.path(), "ETA"), (std::vector<std::string>{"1"}));
    expect_consistent(dir.path());
}

// The text keeps each word once, and no word of two letters or more that another word holds;
// every word of the fields still finds its record, through the words kept. In a write too.
TEST(SearchIndex, KeepsEachWordOnceAndNoneInsideAnother) {
    rt::TempDir dir;
    make_file(dir.path(),
              {rec("ab ab", "ab"), rec("xabcx", "abc"), rec("x", "x"), rec("bc", "xbc")});
    {
        Open f(dir.path());
        f.file.get(1);
        f.buf.GRP = "a b";
        f.file.rewrite();
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    }
    EXPECT_EQ(rows(dir.path(), "SELECT pos, folded FROM docs ORDER BY pos"),
              (std::vector<std::string>{"1|AB A B X", "2|XABCX X", "3|X", "4|XBC X"}));
    struct Found {
        const char* word;
        std::int64_t count;
    };
    Open f(dir.path());
    for (const Found& w : {Found{"ab", 2}, Found{"abc", 1}, Found{"bc", 2}, Found{"x", 4},
                           Found{"b", 3}, Found{"xbc", 1}, Found{"abcx", 1}}) {
        rt::TextSearch search(f.file);
        search.set_words({w.word});
        EXPECT_EQ(search.count(), w.count) << w.word;
    }
    expect_consistent(dir.path());
}

// The words one text in a hundred holds or more are kept with the number of records holding them,
// inside other words too, through every write; a count of one of them is that number.
TEST(SearchIndex, CountsTheWordsManyHoldThroughEveryWrite) {
    rt::TempDir dir;
    std::vector<Rec> recs;
    for (int i = 0; i < 200; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "N%05d", i);  // each in one text of 200: not counted
        recs.push_back(rec(name, i < 150 ? "ABC" : "QQQ"));
    }
    make_file(dir.path(), recs);
    auto common = [&] {
        return rows(dir.path(), "SELECT word, records FROM common ORDER BY word");
    };
    EXPECT_EQ(common(), (std::vector<std::string>{"ABC|150", "QQQ|50"}));
    struct Step {
        void (*write)(Open& f);
        std::vector<std::string> common;
    };
    const Step steps[] = {
        {[](Open& f) {
             f.buf = rec("ABCABC", "zzz");
             f.file.add();
         },
         {"ABC|151", "QQQ|50"}},
        {[](Open& f) {
             f.file.get(201);
             f.buf.GRP = "QQQ";
             f.file.rewrite();
         },
         {"ABC|151", "QQQ|51"}},
        {[](Open& f) {
             f.file.get(1);
             f.buf.GRP = "QQQ";
             f.file.rewrite();
         },
         {"ABC|150", "QQQ|52"}},
        {[](Open& f) {
             f.file.get(201);
             f.file.remove();
         },
         {"ABC|149", "QQQ|51"}},
    };
    for (const Step& step : steps) {
        {
            Open f(dir.path());
            step.write(f);
            ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
        }
        EXPECT_EQ(common(), step.common);
        expect_consistent(dir.path());
    }
    Open f(dir.path());
    rt::TextSearch search(f.file);
    search.set_words({"abc"});
    EXPECT_EQ(search.count(), 149);
    raw_sql(index_file(dir.path()), "UPDATE common SET records = 7 WHERE word = 'QQQ'");
    search.set_words({"qqq"});
    EXPECT_EQ(search.count(), 7);  // the kept number, not a match of every hit
    rt::CheckResult c = rt::check_file(layout(), dir.path());
    EXPECT_TRUE(std::any_of(c.problems.begin(), c.problems.end(), [](const std::string& p) {
        return p.find("TEST.S01: a common word counted in 7 records is held by 51") !=
               std::string::npos;
    })) << (c.problems.empty() ? "no problem" : c.problems[0]);
}

// The build counts a common word in every text holding it, inside another word too, as the
// trigram table finds it; a text holding its letters only across a blank does not count.
TEST(SearchIndex, CountsACommonWordInsideOtherWordsWhenBuilt) {
    rt::TempDir dir;
    std::vector<Rec> recs;
    char name[8];
    for (int i = 0; i < 200; ++i) {
        if (i < 100) {
            std::snprintf(name, sizeof name, "N%05d", i);
            recs.push_back(rec(name, "ABC"));
        } else if (i < 150) {
            std::snprintf(name, sizeof name, "%03dABC", i);
            recs.push_back(rec(name, "CAB"));
        } else {
            std::snprintf(name, sizeof name, "AB%04d", i);
            recs.push_back(rec(name, "C"));
        }
    }
    make_file(dir.path(), recs);
    EXPECT_EQ(rows(dir.path(), "SELECT word, records FROM common ORDER BY word"),
              (std::vector<std::string>{"ABC|150", "CAB|50"}));
    EXPECT_EQ(matching(dir.path(), "ABC").size(), 150u);
    expect_consistent(dir.path());
}

// The index keeps the number of its rows through every write; check compares it with the rows.
TEST(SearchIndex, ItsRecordCountIsKeptAndChecked) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("alfa", "ga"), rec("beta", "gb")});
    EXPECT_EQ(rows(dir.path(), "SELECT records FROM keymeta"), (std::vector<std::string>{"2"}));
    {
        Open f(dir.path());
        f.buf = rec("gamma", "gc");
        f.file.add();
        f.file.get(1);
        f.file.remove();
        f.buf = rec("delta", "gd");
        f.file.add();
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    }
    EXPECT_EQ(rows(dir.path(), "SELECT records FROM keymeta"), (std::vector<std::string>{"3"}));
    expect_consistent(dir.path());
    raw_sql(index_file(dir.path()), "UPDATE keymeta SET records = 7");
    rt::CheckResult c = rt::check_file(layout(), dir.path());
    EXPECT_FALSE(c.consistent());
    EXPECT_TRUE(std::any_of(c.problems.begin(), c.problems.end(), [](const std::string& p) {
        return p.find("TEST.S01: counts 7 records but holds 3") != std::string::npos;
    })) << (c.problems.empty() ? "no problem" : c.problems[0]);
}

// One write and what the index holds afterwards.
struct WriteCase {
    const char* name;
    void (*write)(Open& f);
    std::vector<std::string> docs;  // pos|folded in position order
    const char* gone;               // a word no record holds any more ("" when none)
    const char* found;              // a word that now finds record `found_pos`
    const char* found_pos;
};

const WriteCase kWrites[] = {
    {"Add",
     [](Open& f) {
         f.buf = rec("delta", "qq");
         f.file.add();
     },
     {"1|ALFA GA X", "2|BETA GB X", "3|DELTA QQ X"},
     "",
     "ELT",
     "3"},
    {"RewriteText",
     [](Open& f) {
         f.file.get(2);
         f.buf.GRP = "new";
         f.file.rewrite();
     },
     {"1|ALFA GA X", "2|BETA NEW X"},
     "GB",
     "NEW",
     "2"},
    {"RewriteUnsearchedField",
     [](Open& f) {
         f.file.get(2);
         f.buf.NUM = 99;
         f.file.rewrite();
     },
     {"1|ALFA GA X", "2|BETA GB X"},
     "",
     "BETA",
     "2"},
    {"Remove",
     [](Open& f) {
         f.file.get(1);
         f.file.remove();
     },
     {"2|BETA GB X"},
     "ALFA",
     "BET",
     "2"},
};

class SearchWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SearchWrites, KeepTheIndexInStep) {
    const WriteCase& c = GetParam();
    rt::TempDir dir;
    make_file(dir.path(), {rec("alfa", "ga"), rec("beta", "gb")});
    {
        Open f(dir.path());
        c.write(f);
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    }
    EXPECT_EQ(rows(dir.path(), "SELECT pos, folded FROM docs ORDER BY pos"), c.docs);
    if (*c.gone != '\0') {
        EXPECT_TRUE(matching(dir.path(), c.gone).empty());
    }
    EXPECT_EQ(matching(dir.path(), c.found), (std::vector<std::string>{c.found_pos}));
    expect_consistent(dir.path());
    Open again(dir.path());
    EXPECT_EQ(again.file.error_number(), 0) << again.file.error_detail();
}

INSTANTIATE_TEST_SUITE_P(Writes, SearchWrites, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchIndex, ARefusedWriteLeavesTheIndexAsItWas) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("alfa", "ga"), rec("beta", "gb")});
    auto before = rows(dir.path(), "SELECT pos, folded FROM docs ORDER BY pos");
    {
        Open f(dir.path());
        f.buf = rec("ALFA", "dup");  // KEY_NAME is unique
        f.file.add();
        EXPECT_EQ(f.file.error_number(), rt::err::kDuplicateKey);
    }
    EXPECT_EQ(rows(dir.path(), "SELECT pos, folded FROM docs ORDER BY pos"), before);
    EXPECT_TRUE(matching(dir.path(), "DUP").empty());
    expect_consistent(dir.path());
}

// Ways the index goes bad: the error open gives, and what check says about it.
struct BadIndexCase {
    const char* name;
    void (*spoil)(const fs::path& dir);
    int expected;
    const char* problem;  // part of check's first problem
};

const BadIndexCase kBadIndexes[] = {
    {"Missing", [](const fs::path& d) { fs::remove(index_file(d)); }, rt::err::kRebuildKeys,
     "TEST.S01: missing"},
    {"OldCopyPutBack",
     [](const fs::path& d) {
         std::string old = file_bytes(index_file(d));
         Open f(d);
         f.buf = rec("N", "", 4);
         f.file.add();
         f.file.close();
         put_bytes(index_file(d), old);
     },
     rt::err::kRebuildKeys, "TEST.S01: stale"},
    {"Garbage", [](const fs::path& d) { put_bytes(index_file(d), std::string(3000, 'x')); },
     rt::err::kInvalidKeyFile, "TEST.S01"},
    {"AKeyFileInItsPlace",
     [](const fs::path& d) {
         fs::copy_file(rt::key_file_path(layout(), d, 1), index_file(d),
                       fs::copy_options::overwrite_existing);
     },
     rt::err::kInvalidKeyFile, "TEST.S01: not a valid search index"},
    {"FoldedByAnEarlierVersion",
     [](const fs::path& d) {
         raw_sql(index_file(d),
                 "UPDATE keymeta SET definition=replace(definition,'fold=ascii;','fold=ascii-1;')");
     },
     rt::err::kRebuildKeys, "TEST.S01: stale: made by an earlier version"},
    {"OfTheSecondFormat",
     [](const fs::path& d) {
         raw_sql(index_file(d),
                 "UPDATE keymeta SET definition=replace(definition,'format=3;','format=2;')");
     },
     rt::err::kRebuildKeys, "TEST.S01: stale: made by an earlier version"},
    {"FoldedAnotherWay",
     [](const fs::path& d) {
         raw_sql(index_file(d), "UPDATE keymeta SET definition=replace(definition,'ascii','x')");
     },
     rt::err::kInvalidKeyFile, "TEST.S01: not a valid search index"},
};

class BadIndex : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(BadIndex, OpenReportsItCheckNamesItRebuildMendsIt) {
    const BadIndexCase& c = GetParam();
    rt::TempDir dir;
    make_file(dir.path(), {rec("alfa", "ga"), rec("beta", "gb")});
    c.spoil(dir.path());
    rt::CheckResult check = rt::check_file(layout(), dir.path());
    ASSERT_FALSE(check.problems.empty());
    EXPECT_NE(check.problems[0].find(c.problem), std::string::npos) << check.problems[0];
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), c.expected) << f.file.error_detail();
    f.file.build_keys();
    ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    f.file.close();
    expect_consistent(dir.path());
    EXPECT_FALSE(matching(dir.path(), "ALFA").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadIndex, ::testing::ValuesIn(kBadIndexes),
                         [](const auto& info) { return std::string(info.param.name); });

// Damage inside a current index that only a comparison with the data shows.
struct DamageCase {
    const char* name;
    const char* sql;  // run on the index file
    const char* problem;
};

const DamageCase kDamage[] = {
    {"RowWithOtherText", "UPDATE docs SET folded='ZETA GA X' WHERE pos=1",
     "record 1 indexed with other text"},
    {"RowMissing", "DELETE FROM docs WHERE pos=2", "record 2 missing"},
    {"TrigramsOfARowLost",
     "INSERT INTO fts(fts, rowid, folded) SELECT 'delete', pos, folded FROM docs WHERE pos=2",
     "trigram index does not match its rows"},
};

class IndexDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(IndexDamage, CheckFindsItAndRebuildMendsIt) {
    const DamageCase& c = GetParam();
    rt::TempDir dir;
    make_file(dir.path(), {rec("alfa", "ga"), rec("beta", "gb")});
    raw_sql(index_file(dir.path()), c.sql);
    rt::CheckResult check = rt::check_file(layout(), dir.path());
    auto has = [&](const std::string& p) { return p.find(c.problem) != std::string::npos; };
    EXPECT_TRUE(std::any_of(check.problems.begin(), check.problems.end(), has))
        << (check.problems.empty() ? "no problem found" : check.problems[0]);
    ASSERT_TRUE(rt::rebuild_keys(layout(), dir.path()).ok());
    expect_consistent(dir.path());
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Another connection to the index in the middle of a transaction: a reader (a program looking
// something up) leaves the check's answer as it is; a writer leaves the trigram comparison
// undone, which the check says instead of calling the index damaged.
TEST(IndexInUse, CheckWhileAnotherConnectionReadsOrWritesTheIndex) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("alfa", "ga"), rec("beta", "gb")});
    struct Case {
        const char* what;
        const char* sql;
        const char* problem;  // nullptr: none
    };
    for (const Case& c : {Case{"reader", "BEGIN; SELECT count(*) FROM docs", nullptr},
                          Case{"writer", "BEGIN IMMEDIATE", "another program is writing it"}}) {
        SCOPED_TRACE(c.what);
        sqlite3* other = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(index_file(dir.path()).c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        const rt::CheckResult check = rt::check_file(layout(), dir.path());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_TRUE(check.status.ok()) << check.status.detail;
        if (c.problem == nullptr) {
            EXPECT_TRUE(check.problems.empty()) << check.problems[0];
        } else {
            ASSERT_EQ(check.problems.size(), 1u);
            EXPECT_NE(check.problems[0].find(c.problem), std::string::npos) << check.problems[0];
        }
    }
    expect_consistent(dir.path());
}

}  // namespace
}  // namespace isam_test
