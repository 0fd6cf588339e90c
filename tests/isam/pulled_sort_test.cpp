// The pulled sort: rows made by the caller's source come back in (key bytes, number) order, whole,
// through SQLite's sorter, its runs spilled to temporary files when they do not fit; a source or
// a spill that fails ends the sort with its failure.
#include "runtime/bulk/pulled_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/isam/fault_vfs.h"
#include "tests/support/case_name.h"

namespace {

struct Row {
    std::string key;
    std::int64_t number = 0;
    std::string bytes;
    bool operator==(const Row&) const = default;
};

// A source giving `rows` one at a time, counting its calls.
rt::PulledSort::Source source_of(const std::vector<Row>& rows, int& calls) {
    return [&rows, &calls, i = std::size_t{0}](std::string& key, std::int64_t& number,
                                               std::string& bytes, rt::Status&) mutable {
        ++calls;
        if (i == rows.size()) return 0;
        key = rows[i].key;
        number = rows[i].number;
        bytes = rows[i].bytes;
        ++i;
        return 1;
    };
}

std::vector<Row> read_all(rt::PulledSort& sort) {
    std::vector<Row> out;
    Row r;
    rt::Status s;
    int got = 0;
    while ((got = sort.next(r.key, r.number, r.bytes, s)) == 1) out.push_back(r);
    EXPECT_EQ(got, 0) << s.text;
    return out;
}

// The order the key files keep: key bytes as unsigned bytes, then the number.
std::vector<Row> sorted_copy(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const auto ua = reinterpret_cast<const unsigned char*>(a.key.data());
        const auto ub = reinterpret_cast<const unsigned char*>(b.key.data());
        const bool less =
            std::lexicographical_compare(ua, ua + a.key.size(), ub, ub + b.key.size());
        const bool more =
            std::lexicographical_compare(ub, ub + b.key.size(), ua, ua + a.key.size());
        return less || (!more && a.number < b.number);
    });
    return rows;
}

struct OrderCase {
    const char* what;
    std::vector<Row> rows;
};

class PulledSortOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PulledSortOrder, GivesTheRowsInKeyThenNumberOrder) {
    const OrderCase& c = GetParam();
    int calls = 0;
    rt::PulledSort sort(source_of(c.rows, calls));
    ASSERT_TRUE(sort.sort().ok());
    const int pulled = calls;
    EXPECT_EQ(sort.size(), static_cast<std::int64_t>(c.rows.size()));
    EXPECT_EQ(read_all(sort), sorted_copy(c.rows));
    EXPECT_EQ(calls, pulled) << "the source is called only while sort() runs";
}

const std::string kZero("\0", 1);

const OrderCase kOrderCases[] = {
    {"none", {}},
    {"bytes above 0x7f after the others, as unsigned",
     {{"\xff", 1, "a"}, {"\x80", 2, "b"}, {"\x7f", 3, "c"}, {"\x01", 4, "d"}, {"Z", 5, "e"}}},
    {"a key before the longer keys it begins, a zero byte included",
     {{"AB", 1, "x"}, {"A" + kZero, 2, "y"}, {"A", 3, "z"}, {"", 4, "w"}, {kZero, 5, "v"}}},
    {"equal keys in the order of their numbers",
     {{"K", 30, "c"}, {"K", -2, "a"}, {"K", 7, "b"}, {"J", 99, "d"}, {"K", 1000000000000, "e"}}},
    {"bytes come back whole: zero bytes, blanks, nothing",
     {{"B", 1, "a" + kZero + "b  "}, {"A", 2, ""}, {"C", 3, std::string(310, ' ')}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PulledSortOrder, ::testing::ValuesIn(kOrderCases),
                         rt::test::NameFromWhat{});

// More rows than one run holds: the sorter spills sorted runs and merges them.
std::vector<Row> many_rows(int n) {
    std::mt19937 random(2027);
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
        const auto k = random() % 5000;  // keys repeat
        rows.push_back(
            {"CE" + std::to_string(k), i, std::string(300, static_cast<char>('a' + k % 26))});
    }
    return rows;
}

TEST(PulledSort, SpilledRunsMergeInOrder) {
    const std::vector<Row> rows = many_rows(40000);  // 12 MB of rows, 4 MB a run
    int calls = 0;
    rt::PulledSort sort(source_of(rows, calls));
    ASSERT_TRUE(sort.sort().ok());
    EXPECT_EQ(read_all(sort), sorted_copy(rows));
}

TEST(PulledSort, AFailingSourceEndsTheSortWithItsFailure) {
    int calls = 0;
    rt::PulledSort sort(
        [&calls](std::string& key, std::int64_t& number, std::string& bytes, rt::Status& status) {
            if (++calls > 100) {
                status = rt::make_status(rt::err::kIoError, "list.csv: read failed");
                return -1;
            }
            key = "K" + std::to_string(calls % 7);
            number = calls;
            bytes = "row";
            return 1;
        });
    const rt::Status s = sort.sort();
    EXPECT_EQ(s.number, rt::err::kIoError);
    EXPECT_EQ(s.detail, "list.csv: read failed");
    EXPECT_EQ(calls, 101);
    std::string key, bytes;
    std::int64_t number = 0;
    rt::Status after;
    EXPECT_EQ(sort.next(key, number, bytes, after), 0);
}

TEST(PulledSort, AFailedSpillEndsTheSort) {
    const std::vector<Row> rows = many_rows(40000);
    faultvfs::install();
    {
        int calls = 0;
        rt::PulledSort sort(source_of(rows, calls));
        faultvfs::arm(faultvfs::Mode::IoError, 1);
        const rt::Status s = sort.sort();
        EXPECT_TRUE(faultvfs::fired());
        faultvfs::disarm();
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.number, rt::err::kIoError) << s.text << " " << s.detail;
        std::string key, bytes;
        std::int64_t number = 0;
        rt::Status after;
        EXPECT_EQ(sort.next(key, number, bytes, after), 0);
    }
    faultvfs::uninstall();
}

}  // namespace
