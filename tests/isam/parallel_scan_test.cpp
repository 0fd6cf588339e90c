// The ordered scan read by a few threads at once: the records and the order of the scan by one
// connection, over ranges of every size around a chunk's and one key value held across chunks; a
// record deleted meanwhile; a missing record or a damaged page reported where the scan by one
// connection reports it; the scan let go early holding nothing; and the choice of it from four
// chunks on.
#include "runtime/bulk/parallel_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/bulk/ordered_scan.h"
#include "runtime/bulk/scan_choice.h"
#include "runtime/fileset/file_set.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/sqlite_db.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

using rt::isam::OrderedScan;
using rt::isam::ParallelScan;
using rt::isam::RecordScan;

constexpr int kChunk = ParallelScan::kChunk;

// Groups of one record, a chunk's size less one, the size, one more, and many chunks, named in
// key order BIG, CHK, HIG, LOW, ONE; names in group order, stored in no key order; NUM 7 for most
// records, so that one value of KEY_NUM is held across many chunks.
struct Group {
    const char* grp;
    int size;
};
constexpr Group kGroups[] = {
    {"ONE", 1}, {"LOW", kChunk - 1}, {"CHK", kChunk}, {"HIG", kChunk + 1}, {"BIG", 9000}};

int total() {
    int n = 0;
    for (const Group& g : kGroups) n += g.size;
    return n;
}

// The name of the record that is `i`-th in name order.
std::string name_of(int i) {
    return "N" + std::to_string(100000 + i).substr(1);
}

// The first record of group "BIG" in name order.
int first_big() {
    return total() - kGroups[4].size;
}

std::vector<Rec> records() {
    const int n = total();
    std::vector<Rec> v;
    for (int j = 0; j < n; ++j) {
        const int i = static_cast<int>((static_cast<long>(j) * 7919) % n);
        int start = 0;
        const char* grp = "";
        for (const Group& g : kGroups) {
            if (i >= start && i < start + g.size) grp = g.grp;
            start += g.size;
        }
        v.push_back(rec(name_of(i), grp, static_cast<std::int16_t>(i % 9 == 0 ? i % 13 : 7), i));
    }
    return v;
}

// The position of the record named `name`.
std::int32_t position_of(const std::vector<Rec>& rs, const std::string& name) {
    for (std::size_t j = 0; j < rs.size(); ++j)
        if (rs[j].NAME.trimmed() == name) return static_cast<std::int32_t>(j + 1);
    return 0;
}

// What a scan gives: (position, record image) rows, then how it ended (0 or -1) and the error.
struct Read {
    std::vector<std::pair<std::int32_t, std::string>> rows;
    int end = 1;
    int error = 0;
};

// Reads `n` rows of `scan` (all of them when n < 0) into `out`.
void read(RecordScan& scan, Read& out, int n = -1) {
    Rec r = rec("xxxxxx", "xxx", -1, -1);  // the fields not asked for stay as they are
    std::int32_t pos = 0;
    rt::Status status;
    for (int i = 0; n < 0 || i < n; ++i) {
        const int got = scan.next(reinterpret_cast<unsigned char*>(&r), pos, status);
        if (got != 1) {
            out.end = got;
            out.error = status.number;
            return;
        }
        out.rows.emplace_back(pos, std::string(reinterpret_cast<const char*>(&r), sizeof r));
    }
}

struct Files {
    rt::TempDir tmp;
    std::vector<Rec> rs = records();
    Files() { make_file(tmp.path(), rs); }
};

// A connection on the data file with key `key`'s file attached as "k", as the scans read it.
void open(const Files& f, rt::isam::Db& db, int key) {
    ASSERT_EQ(db.open((f.tmp.path() / "TEST.DAT").string(), true), SQLITE_OK);
    const std::string key_file = rt::key_file_path(layout(), f.tmp.path(), key).string();
    ASSERT_EQ(db.exec("ATTACH " + rt::isam::sql_quote(key_file) + " AS k"), SQLITE_OK);
}

struct RangeCase {
    const char* what;
    int key;
    bool from_value;
    Rec value;
    std::size_t same;  // key bytes the range's keys share with the value's
    int expected;      // records in the range; -1: more than two chunks
};

std::string from_bytes(const RangeCase& c) {
    std::string from;
    if (c.from_value)
        rt::isam::key_bytes(layout(), c.key, reinterpret_cast<const unsigned char*>(&c.value),
                            from);
    return from;
}

// NAME, GRP and DAY.
const std::vector<int> kFields = {0, 1, 3};

class ParallelScanRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParallelScanRange, GivesTheRecordsOfTheScanByOneConnectionInItsOrder) {
    const RangeCase& c = GetParam();
    Files f;
    rt::isam::Db db;
    open(f, db, c.key);
    Read one, many;
    {
        OrderedScan scan(db.get(), layout(), "k.entries", kFields, from_bytes(c), c.same, false);
        read(scan, one);
    }
    {
        ParallelScan scan(db.get(), layout(), "k.entries", kFields, from_bytes(c), c.same);
        read(scan, many);
    }
    EXPECT_EQ(one.end, 0);
    if (c.expected >= 0) {
        EXPECT_EQ(one.rows.size(), static_cast<std::size_t>(c.expected));
    } else {
        EXPECT_GT(one.rows.size(), static_cast<std::size_t>(2 * kChunk));
    }
    EXPECT_EQ(many.end, 0);
    EXPECT_EQ(many.error, 0);
    ASSERT_EQ(many.rows.size(), one.rows.size());
    EXPECT_TRUE(many.rows == one.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ParallelScanRange,
    ::testing::Values(RangeCase{"None", KEY_GRP, true, rec("", "NON"), 3, 0},
                      RangeCase{"One", KEY_GRP, true, rec("", "ONE"), 3, 1},
                      RangeCase{"AChunkLessOne", KEY_GRP, true, rec("", "LOW"), 3, kChunk - 1},
                      RangeCase{"AChunk", KEY_GRP, true, rec("", "CHK"), 3, kChunk},
                      RangeCase{"AChunkAndOne", KEY_GRP, true, rec("", "HIG"), 3, kChunk + 1},
                      RangeCase{"ManyChunks", KEY_GRP, true, rec("", "BIG"), 3, 9000},
                      RangeCase{"FromAValueToTheEnd", KEY_GRP, true, rec("", "CHK"), 0,
                                3 * kChunk + 1},
                      RangeCase{"TheWholeKey", KEY_NAME, false, {}, 0, total()},
                      RangeCase{"OneValueHeldAcrossChunks", KEY_NUM, true, rec("", "", 7), 2, -1},
                      RangeCase{"EveryValueFromTheStart", KEY_NUM, false, {}, 0, -1}),
    rt::test::NameFromWhat());

// A chunk of group BIG (some chunks into it) as the scan sees it.
RangeCase big() {
    return {"BIG", KEY_GRP, true, rec("", "BIG"), 3, 9000};
}

// Another program deletes a record the scan has not reached, while the scan reads ahead.
TEST(ParallelScan, ARecordDeletedMeanwhileIsNotGiven) {
    Files f;
    rt::isam::Db db;
    open(f, db, KEY_GRP);
    Read before;
    {
        OrderedScan scan(db.get(), layout(), "k.entries", kFields, from_bytes(big()), 3, false);
        read(scan, before);
    }
    ASSERT_EQ(before.rows.size(), 9000u);
    ParallelScan scan(db.get(), layout(), "k.entries", kFields, from_bytes(big()), 3);
    Read got;
    read(scan, got, 100);
    // The 8500th record of the range: more chunks on than the scan holds.
    static_assert(8500 > ParallelScan::kWindow * kChunk);
    const std::string gone = name_of(first_big() + 8500);
    {
        Open other(f.tmp.path());
        other.buf = rec(gone);
        other.file.set_at_value(KEY_NAME);
        other.file.next();
        ASSERT_EQ(other.name(), gone);
        other.file.remove();
        ASSERT_EQ(other.file.error_number(), 0);
    }
    read(scan, got);
    EXPECT_EQ(got.end, 0);
    EXPECT_EQ(got.error, 0);
    std::vector<std::pair<std::int32_t, std::string>> expected = before.rows;
    expected.erase(expected.begin() + 8500);
    EXPECT_TRUE(got.rows == expected);
}

// A failure in a reader: the caller gets the records before it, then the same failure as from
// the scan by one connection.
struct FailureCase {
    const char* what;
    int error;  // 0: whatever the scan by one connection reports
    void (*make)(Files& f);
};

class ParallelScanFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ParallelScanFailure, ReachesTheCallerWhereTheScanByOneConnectionMeetsIt) {
    const FailureCase& c = GetParam();
    Files f;
    c.make(f);
    rt::isam::Db db;
    open(f, db, KEY_GRP);
    Read one, many;
    {
        OrderedScan scan(db.get(), layout(), "k.entries", kFields, from_bytes(big()), 3, false);
        read(scan, one);
    }
    {
        ParallelScan scan(db.get(), layout(), "k.entries", kFields, from_bytes(big()), 3);
        read(scan, many);
    }
    ASSERT_EQ(one.end, -1);
    if (c.error != 0) {
        EXPECT_EQ(one.error, c.error);
    }
    EXPECT_LT(one.rows.size(), 9000u);
    if (c.error == rt::err::kRebuildKeys) {
        // Every record of the range before the one whose entry lost it (KEY_GRP orders BIG by
        // name) is given before the failure, none of its chunk dropped.
        EXPECT_EQ(one.rows.size(), 3000u);
    }
    EXPECT_EQ(many.end, -1);
    EXPECT_EQ(many.error, one.error);
    ASSERT_EQ(many.rows.size(), one.rows.size());
    EXPECT_TRUE(many.rows == one.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ParallelScanFailure,
    ::testing::Values(
        // The record of the range's 3000th entry deleted behind the key file's back.
        FailureCase{"AnEntryWithoutItsRecord", rt::err::kRebuildKeys,
                    [](Files& f) {
                        const std::int32_t pos = position_of(f.rs, name_of(first_big() + 3000));
                        raw_sql(f.tmp.path() / "TEST.DAT",
                                "DELETE FROM records WHERE pos = " + std::to_string(pos));
                    }},
        // The page of the data file holding that record made into no page of a table.
        FailureCase{"ADamagedPage", 0,
                    [](Files& f) {
                        const std::filesystem::path data = f.tmp.path() / "TEST.DAT";
                        std::string bytes = file_bytes(data);
                        const std::size_t page_size =
                            static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8 |
                            static_cast<unsigned char>(bytes[17]);
                        const std::size_t at = bytes.find(name_of(first_big() + 3000));
                        ASSERT_NE(at, std::string::npos);
                        ASSERT_GT(at / page_size, 0u);
                        bytes[at / page_size * page_size] = '\x00';  // its page type
                        put_bytes(data, bytes);
                    }}),
    rt::test::NameFromWhat());

// Let go of after a few records: the readers end at once and hold no lock after.
TEST(ParallelScan, LetGoOfEarlyEndsItsReadersAndHoldsNothing) {
    Files f;
    rt::isam::Db db;
    open(f, db, KEY_GRP);
    auto scan = std::make_unique<ParallelScan>(db.get(), layout(), "k.entries", kFields,
                                               from_bytes(big()), 3);
    Read got;
    read(*scan, got, 10);
    ASSERT_EQ(got.rows.size(), 10u);
    const auto start = std::chrono::steady_clock::now();
    scan.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // A writer that does not wait gets the data file's lock at once.
    EXPECT_NO_THROW(raw_sql(f.tmp.path() / "TEST.DAT", "BEGIN EXCLUSIVE; COMMIT"));
}

// A guide of 82,000 records in no key order, where the key file's scan keeps the data file's cache
// for a range of less than a twentieth: a range of four chunks is read by the readers, one of a
// record less by one connection; the listing's way to a range gives what the scan by one
// connection gives.
TEST(ParallelScan, IsChosenFromFourChunksOnAndGivesWhatTheKeyFileGives) {
    constexpr int kRecords = 82000;
    constexpr int kFour = static_cast<int>(ParallelScan::kFrom);
    static_assert(kFour * 20 < kRecords);
    std::vector<Rec> rs;
    for (int j = 0; j < kRecords; ++j) {
        const int i = static_cast<int>((static_cast<long>(j) * 7919) % kRecords);
        const char* grp = i < kFour ? "AAA" : i < 2 * kFour - 1 ? "AAB" : "ZZZ";
        rs.push_back(rec(name_of(i), grp, 0, i));
    }
    rt::TempDir tmp;
    make_file(tmp.path(), rs);
    {
        rt::isam::Db db;
        ASSERT_EQ(db.open((tmp.path() / "TEST.DAT").string(), true), SQLITE_OK);
        const std::string key_file = rt::key_file_path(layout(), tmp.path(), KEY_GRP).string();
        ASSERT_EQ(db.exec("ATTACH " + rt::isam::sql_quote(key_file) + " AS k"), SQLITE_OK);
        EXPECT_EQ(rt::isam::quicker_scan(db.get(), layout(), KEY_GRP, "k.entries", "AAA", 3),
                  rt::isam::ScanWay::KeyFileParallel);
        EXPECT_EQ(rt::isam::quicker_scan(db.get(), layout(), KEY_GRP, "k.entries", "AAB", 3),
                  rt::isam::ScanWay::KeyFile);
    }
    Open f(tmp.path());
    std::vector<std::int32_t> by_one, chosen;
    f.buf = rec("", "AAA");
    f.file.scan_start(KEY_GRP, true, {0, 1});
    while (f.file.scan_next() && f.buf.GRP.trimmed() == "AAA") by_one.push_back(f.file.position());
    f.buf = rec("", "AAA");
    f.file.range_scan_start(KEY_GRP, true, {0, 1}, 1);
    while (f.file.scan_next()) chosen.push_back(f.file.position());
    EXPECT_EQ(f.file.error_number(), rt::err::kRecordNotAvailable);
    ASSERT_EQ(by_one.size(), static_cast<std::size_t>(kFour));
    EXPECT_EQ(chosen, by_one);
}

}  // namespace
}  // namespace isam_test
