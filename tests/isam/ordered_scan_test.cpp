// Ordered scans for batch work: the same order as the cursor across chunk boundaries (a key value
// held by more records than a chunk included), only the fields asked for, a missing record
// reported, and no lock held between two reads; the sorted scan the same order as the cursor on
// the cases key order makes hard.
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

// The sorted scan, on records stored out of key order with what key order makes hard: code page
// 850's accented capitals and small letters beside ASCII ones (the key makes capitals of a-z
// only), blanks inside a value and values wholly blank (no entry in the key), equal keys (a
// group whose names are blank, "bbb" beside "BBB", one number held by many), negative numbers,
// and more records than the scan reads from the data file at a time.
std::vector<Rec> hard_cases() {
    // Octal escapes: code page 850's \220 is E acute, \265 A acute, \245 N tilde, \244 n tilde,
    // \202 e acute, \232 U diaeresis.
    const char* starts[] = {"\220E", "EE",    "\265A", "AA", "\245N", "NN",
                            "\244n", "e\202", "a ",    "zz", "\232U"};
    const char* groups[] = {"BBB", "bbb", "\220\220\220", "", "B B", "\265a"};
    const int n = 9000;
    std::vector<Rec> v;
    for (int j = 0; j < n; ++j) {
        const int i = (j * 7919) % n;  // stored out of every key's order
        std::string name = std::string(starts[i % 11]) + std::to_string(1000 + i / 11).substr(0, 4);
        if (i % 37 == 0) name.clear();
        v.push_back(rec(name, groups[i % 6], static_cast<std::int16_t>(i % 7 - 3), i));
    }
    return v;
}

struct SortedCase {
    const char* what;
    int key;
    bool from_value;
    Rec value;
    int same;  // key components that must be the value's
    // Whether the record at a position the cursor gave still has the value's first `same`
    // components, as the key bytes compare them.
    bool (*in_range)(const Rec& r, const Rec& value);
};

std::string capitals(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool anything(const Rec&, const Rec&) {
    return true;
}
bool same_group(const Rec& r, const Rec& v) {
    return capitals(r.GRP.str()) == capitals(v.GRP.str());
}
bool same_number(const Rec& r, const Rec& v) {
    return static_cast<std::int16_t>(r.NUM) == static_cast<std::int16_t>(v.NUM);
}

class SortedScanOrder : public ::testing::TestWithParam<SortedCase> {};

TEST_P(SortedScanOrder, GivesTheKeyFilesOrderWithOnlyTheFieldsAskedFor) {
    const SortedCase& c = GetParam();
    rt::TempDir tmp;
    const auto records = hard_cases();
    make_file(tmp.path(), records);
    Open f(tmp.path());
    ASSERT_EQ(f.file.error_number(), 0);
    std::vector<std::int32_t> expected;
    for (std::int32_t pos : by_cursor(f, {c.what, c.key, c.from_value, c.value})) {
        if (!c.in_range(records[static_cast<std::size_t>(pos - 1)], c.value)) break;
        expected.push_back(pos);
    }
    ASSERT_GT(expected.size(), 100u);

    // The sort, and the quicker way for the range's size: the sort for a third of the records
    // or more, the key file for a sixth or a seventh.
    for (const bool sort : {true, false}) {
        SCOPED_TRACE(sort ? "sorted" : "the quicker way");
        f.buf = c.from_value ? c.value : Rec{};
        if (sort) {
            f.file.sorted_scan_start(c.key, c.from_value, {0, 3}, c.same);  // NAME and DAY
        } else {
            f.file.range_scan_start(c.key, c.from_value, {0, 3}, c.same);
        }
        ASSERT_EQ(f.file.error_number(), 0);
        f.buf.GRP = "zzz";  // not asked for: left as it is
        f.buf.NUM = -9;
        std::vector<std::int32_t> got;
        while (f.file.scan_next()) {
            const std::int32_t pos = f.file.position();
            const Rec& r = records[static_cast<std::size_t>(pos - 1)];
            ASSERT_EQ(f.buf.NAME.str(), r.NAME.str()) << "at " << pos;
            ASSERT_EQ(static_cast<std::int32_t>(f.buf.DAY), static_cast<std::int32_t>(r.DAY));
            ASSERT_EQ(f.buf.GRP.trimmed(), "zzz");
            ASSERT_EQ(static_cast<std::int16_t>(f.buf.NUM), -9);
            got.push_back(pos);
        }
        EXPECT_EQ(f.file.error_number(), rt::err::kRecordNotAvailable);
        EXPECT_EQ(got, expected);
        EXPECT_FALSE(f.file.scan_next());  // stays at the end
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SortedScanOrder,
    ::testing::Values(
        SortedCase{"AccentedNamesFromStart", KEY_NAME, false, {}, 0, anything},
        SortedCase{"AccentedNamesFromValue", KEY_NAME, true, rec("\244N"), 0, anything},
        SortedCase{"GroupsWithEqualKeysFromStart", KEY_GRP, false, {}, 0, anything},
        SortedCase{"OneGroupInSmallLetters", KEY_GRP, true, rec("", "bbb"), 1, same_group},
        SortedCase{"OneAccentedGroup", KEY_GRP, true, rec("", "\265A"), 1, same_group},
        SortedCase{"GroupsFromValueToTheEnd", KEY_GRP, true, rec("", "B B"), 0, anything},
        SortedCase{"NegativeNumbersFromStart", KEY_NUM, false, {}, 0, anything},
        SortedCase{"OneNumberHeldByThousands", KEY_NUM, true, rec("", "", -2), 1, same_number}),
    rt::test::NameFromWhat());

// The sort reads every record at the first read: from then on the guide is not locked, and a
// write by another program neither waits nor changes what the scan gives.
TEST(SortedScan, HoldsNoLockAfterItsFirstRead) {
    rt::TempDir tmp;
    const auto records = many(3000);
    make_file(tmp.path(), records);
    Open f(tmp.path());
    f.file.next();  // the screens' reads may have left a read transaction open
    f.file.sorted_scan_start(KEY_NAME, false, {0, 1});
    ASSERT_TRUE(f.file.scan_next());
    ASSERT_NO_THROW(
        raw_sql(tmp.path() / "TEST.DAT", "UPDATE records SET GRP = 'QQQ' WHERE NAME = 'N02999'"));
    std::vector<std::string> names{f.name()};
    std::string last_group;
    while (f.file.scan_next()) {
        names.push_back(f.name());
        last_group = f.buf.GRP.trimmed();
    }
    EXPECT_EQ(f.file.error_number(), rt::err::kRecordNotAvailable);
    EXPECT_EQ(names.size(), records.size());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(last_group, "QQQ");  // read before the change
}

// A data file that cannot be read while the sort reads it ends the scan with the error, never as
// if the guide had ended there.
TEST(SortedScan, AFailedReadIsAnErrorNotTheEnd) {
    rt::TempDir tmp;
    make_file(tmp.path(), many(30));
    Open f(tmp.path());
    f.file.sorted_scan_start(KEY_NAME, false, {0});
    ASSERT_EQ(f.file.error_number(), 0);
    raw_sql(tmp.path() / "TEST.DAT", "DROP TABLE records");  // another program's damage
    EXPECT_FALSE(f.file.scan_next());
    EXPECT_NE(f.file.error_number(), 0);
    EXPECT_NE(f.file.error_number(), rt::err::kRecordNotAvailable);
}

}  // namespace
}  // namespace isam_test
