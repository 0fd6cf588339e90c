// A write changes, of the data file's members, only those whose entries it changes; the others
// stay as they were and still count as in step, while a member that missed a change, and a
// change another program made, are still found stale.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/bulk/bulk.h"
#include "runtime/storage/sqlite_db.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSearch = 4;  // the search index, after the three key files

fs::path member(const fs::path& dir, int m) {
    return m == kSearch ? rt::search_file_path(layout(), dir) : rt::key_file_path(layout(), dir, m);
}

std::vector<std::string> member_bytes(const fs::path& dir) {
    std::vector<std::string> out;
    for (int m = 1; m <= kSearch; ++m) out.push_back(file_bytes(member(dir, m)));
    return out;
}

void expect_sound(const fs::path& dir) {
    Open f(dir);
    EXPECT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    f.file.close();
    const rt::CheckResult check = rt::check_file(layout(), dir);
    EXPECT_TRUE(check.consistent()) << (check.problems.empty() ? "" : check.problems[0]);
}

// Rewrites record 2 with `change` made to it.
void save(const fs::path& dir, void (*change)(Rec&)) {
    Open f(dir);
    f.file.get(2);
    change(f.buf);
    f.file.rewrite();
    ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
}

struct SaveCase {
    const char* what;
    void (*change)(Rec&);
    std::vector<int> changed;  // the members the save must change
};

const SaveCase kSaves[] = {
    {"the date: the data file alone", [](Rec& r) { r.DAY = 82000; }, {}},
    {"the number: its key", [](Rec& r) { r.NUM = 77; }, {KEY_NUM}},
    {"the flag: the search index", [](Rec& r) { r.FLAG = "y"; }, {kSearch}},
    {"the group: its key and the search index", [](Rec& r) { r.GRP = "ZZ"; }, {KEY_GRP, kSearch}},
    {"the name: the keys holding it and the search index",
     [](Rec& r) { r.NAME = "Q"; },
     {KEY_NAME, KEY_GRP, kSearch}},
};

class Save : public ::testing::TestWithParam<SaveCase> {};

TEST_P(Save, ChangesOnlyTheMembersItMustAndLeavesTheSetInStep) {
    const SaveCase& c = GetParam();
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("B", "G", 2), rec("C", "H", 3)});
    const std::vector<std::string> before = member_bytes(dir.path());
    save(dir.path(), c.change);
    const std::vector<std::string> after = member_bytes(dir.path());
    for (int m = 1; m <= kSearch; ++m) {
        const bool must = std::find(c.changed.begin(), c.changed.end(), m) != c.changed.end();
        EXPECT_EQ(after[m - 1] != before[m - 1], must) << member(dir.path(), m).filename();
    }
    expect_sound(dir.path());
    // Every other kind of save after it, in turn: the members left alone stay in step.
    for (const SaveCase& next : kSaves) {
        SCOPED_TRACE(next.what);
        save(dir.path(), next.change);
        expect_sound(dir.path());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Save, ::testing::ValuesIn(kSaves), rt::test::NameFromWhat{});

TEST(MemberStep, AnOldCopyIsStaleOnlyWhenAWriteChangedItSince) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("B", "G", 2), rec("C", "H", 3)});
    const std::string num_key = file_bytes(member(dir.path(), KEY_NUM));
    const std::string name_key = file_bytes(member(dir.path(), KEY_NAME));
    save(dir.path(), kSaves[0].change);  // the date
    save(dir.path(), kSaves[4].change);  // the name: not in the number's key
    put_bytes(member(dir.path(), KEY_NUM), num_key);
    expect_sound(dir.path());
    put_bytes(member(dir.path(), KEY_NAME), name_key);
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kRebuildKeys) << f.file.error_detail();
    EXPECT_FALSE(rt::check_file(layout(), dir.path()).consistent());
}

TEST(MemberStep, AnotherProgramsChangeAfterSavesIsStillFound) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("B", "G", 2), rec("C", "H", 3)});
    save(dir.path(), kSaves[0].change);
    save(dir.path(), kSaves[1].change);
    raw_sql(rt::data_file_path(layout(), dir.path()), "UPDATE records SET NAME='Q' WHERE pos=1");
    {
        Open f(dir.path());
        EXPECT_EQ(f.file.error_number(), rt::err::kRebuildKeys) << f.file.error_detail();
        f.file.build_keys();
        ASSERT_EQ(f.file.error_number(), 0) << f.file.error_detail();
    }
    expect_sound(dir.path());
    save(dir.path(), kSaves[2].change);
    expect_sound(dir.path());
}

// The commit VFS makes a journal itself: with its database's permissions, as SQLite would.
TEST(CommitVfs, AJournalHasItsDatabasesPermissions) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1)});
    const fs::path data = rt::data_file_path(layout(), dir.path());
    ASSERT_EQ(::chmod(data.c_str(), 0640), 0);
    rt::isam::Db db;
    ASSERT_EQ(db.open(data.string(), false), SQLITE_OK);
    ASSERT_EQ(db.exec("BEGIN; UPDATE records SET NUM=5 WHERE pos=1"), SQLITE_OK);
    struct stat st {};
    ASSERT_EQ(::stat((data.string() + "-journal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(db.exec("COMMIT"), SQLITE_OK);
    EXPECT_FALSE(fs::exists(data.string() + "-journal"));
}

}  // namespace
}  // namespace isam_test
