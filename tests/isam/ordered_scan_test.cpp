// Ordered scans for batch work: the same order as the cursor across chunk boundaries (a key value
// held by more records than a chunk included), only the fields asked for, a missing record
// reported, and no lock held between two reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

// Record i: a unique name, one of three groups, and NUM 7 for most records, so that one value
// of KEY_NUM is held by far more records than a scan reads at a time.
std::vector<Rec> many(int n) {
    std::vector<Rec> v;
    for (int i = 0; i < n; ++i) {
        const std::string name = "N" + std::to_string(100000 + (i * 7919) % n).substr(1);
        const char* grp = i % 3 == 0 ? "AAA" : (i % 3 == 1 ? "BBB" : "CCC");
        v.push_back(rec(name, grp, static_cast<std::int16_t>(i % 5 == 0 ? i % 11 : 7), i));
    }
    return v;
}

struct ScanCase {
    const char* what;
    int key;
    bool from_value;
    Rec value;  // the key value in the buffer when from_value
};

// The positions the cursor gives from the same start, to the end.
std::vector<std::int32_t> by_cursor(Open& f, const ScanCase& c) {
    if (c.from_value) {
        f.buf = c.value;
        f.file.set_at_value(c.key);
    } else {
        f.file.set_start(c.key);
    }
    std::vector<std::int32_t> out;
    while (!f.file.eof()) {
        f.file.next();
        if (f.file.error_number() != 0) break;
        out.push_back(f.file.position());
    }
    return out;
}

class OrderedScanOrder : public ::testing::TestWithParam<ScanCase> {};

TEST_P(OrderedScanOrder, GivesWhatTheCursorGivesWithOnlyTheFieldsAskedFor) {
    const ScanCase& c = GetParam();
    rt::TempDir tmp;
    const auto records = many(2600);
    make_file(tmp.path(), records);
    Open f(tmp.path());
    ASSERT_EQ(f.file.error_number(), 0);
    const auto expected = by_cursor(f, c);
    ASSERT_GT(expected.size(), 1024u);  // more than a chunk

    if (c.from_value) f.buf = c.value;
    f.file.scan_start(c.key, c.from_value, {0, 3});  // NAME and DAY
    ASSERT_EQ(f.file.error_number(), 0);
    std::vector<std::int32_t> got;
    f.buf.GRP = "zzz";  // not asked for: left as it is
    f.buf.NUM = -1;
    while (f.file.scan_next()) {
        const std::int32_t pos = f.file.position();
        const Rec& r = records[static_cast<std::size_t>(pos - 1)];
        ASSERT_EQ(f.name(), r.NAME.trimmed()) << "at " << pos;
        ASSERT_EQ(static_cast<std::int32_t>(f.buf.DAY), static_cast<std::int32_t>(r.DAY));
        ASSERT_EQ(f.buf.GRP.trimmed(), "zzz");
        ASSERT_EQ(static_cast<std::int16_t>(f.buf.NUM), -1);
        got.push_back(pos);
    }
    EXPECT_EQ(f.file.error_number(), rt::err::kRecordNotAvailable);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(f.file.scan_next());  // stays at the end
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OrderedScanOrder,
    ::testing::Values(ScanCase{"UniqueFromStart", KEY_NAME, false, {}},
                      ScanCase{"UniqueFromValue", KEY_NAME, true, rec("N00500")},
                      ScanCase{"GroupsFromValue", KEY_GRP, true, rec("", "BBB")},
                      ScanCase{"OneValueHeldByThousandsFromStart", KEY_NUM, false, {}},
                      ScanCase{"OneValueHeldByThousandsFromIt", KEY_NUM, true, rec("", "", 7)}),
    rt::test::NameFromWhat());

TEST(OrderedScan, EntryWithoutItsRecordIsAnErrorNotASkip) {
    rt::TempDir tmp;
    make_file(tmp.path(), many(30));
    Open f(tmp.path());
    // Another program removes a record behind the open file's back, keys and all unchanged.
    raw_sql(tmp.path() / "TEST.DAT", "DELETE FROM records WHERE pos = 12");
    f.file.scan_start(KEY_NAME, false, {0});
    int read = 0;
    while (f.file.scan_next()) ++read;
    EXPECT_EQ(f.file.error_number(), rt::err::kRebuildKeys);
    EXPECT_LT(read, 30);
}

// A listing between two looks at a list: the scan's larger cache for the data file is given
// back when it ends, and the list's key cache is left as it was.
TEST(OrderedScan, LeavesTheKeyCacheOfAListAsItWas) {
    rt::TempDir tmp;
    make_file(tmp.path(), many(3000));
    Open f(tmp.path());
    f.file.cache_on(KEY_GRP, 0.25);
    f.file.set_start(KEY_GRP);
    while (!f.file.eof()) f.file.next();
    const std::int64_t listed = f.file.cache_bytes();
    f.file.scan_start(KEY_NAME, false, {0});
    int read = 0;
    while (f.file.scan_next()) ++read;
    EXPECT_EQ(read, 3000);
    EXPECT_GE(f.file.cache_bytes(), listed);
}

TEST(OrderedScan, HoldsNoLockBetweenReadsAndGoesOnAfterAWrite) {
    rt::TempDir tmp;
    const auto records = many(3000);
    make_file(tmp.path(), records);
    Open f(tmp.path());
    f.file.next();  // the screens' reads may have left a read transaction open
    f.file.scan_start(KEY_NAME, false, {0, 1});
    std::vector<std::string> names;
    for (int i = 0; i < 1500 && f.file.scan_next(); ++i) names.push_back(f.name());
    // Another program writes in the middle of the scan (it would wait for a reader's lock and
    // fail as busy): the last record in name order gets another group.
    ASSERT_NO_THROW(
        raw_sql(tmp.path() / "TEST.DAT", "UPDATE records SET GRP = 'QQQ' WHERE NAME = 'N02999'"));
    std::string last_group;
    while (f.file.scan_next()) {
        names.push_back(f.name());
        last_group = f.buf.GRP.trimmed();
    }
    EXPECT_EQ(names.size(), records.size());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(last_group, "QQQ");  // read after the change
}

}  // namespace
}  // namespace isam_test
