// The key-order reader: a data file's records in one key's order whichever way it reads them,
// sorted aside on a thread of its own where they are stored out of key order, by the key file
// where they are stored in it; blank keys left out, a missing key file refused at the open.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "runtime/bulk/key_order.h"
#include "runtime/fileset/file_set.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

// 2000 records, a few with a blank GRP + NAME key, groups repeating; in random order, or in the
// order of KEY_GRP.
std::vector<Rec> records(bool in_key_order) {
    std::mt19937 random(20270102);
    std::vector<Rec> out;
    for (int i = 0; i < 2000; ++i) {
        const std::string grp =
            i % 97 == 0 ? "" : std::string(1, static_cast<char>('A' + random() % 26));
        const std::string name = i % 97 == 0 ? "" : "N" + std::to_string(i);
        out.push_back(rec(name, grp, static_cast<std::int16_t>(i)));
    }
    std::shuffle(out.begin(), out.end(), random);
    if (in_key_order)
        std::stable_sort(out.begin(), out.end(), [](const Rec& a, const Rec& b) {
            return std::string(a.GRP.trimmed()) + '/' + a.NAME.trimmed() <
                   std::string(b.GRP.trimmed()) + '/' + b.NAME.trimmed();
        });
    return out;
}

// The NUMs of the records in KEY_GRP order, as the indexed file's own next() gives them.
std::vector<int> file_order(const std::filesystem::path& dir) {
    Open f(dir);
    std::vector<int> out;
    f.file.set_start(KEY_GRP);
    while (!f.file.eof()) {
        f.file.next();
        if (f.file.error_number() != 0) break;
        out.push_back(f.buf.NUM.get());
    }
    return out;
}

struct ReaderCase {
    const char* what;
    bool in_key_order;
};

class KeyOrderReading : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(KeyOrderReading, GivesTheKeysOrderWithoutTheBlankOnes) {
    rt::TempDir dir;
    make_file(dir.path(), records(GetParam().in_key_order));
    const std::vector<int> expected = file_order(dir.path());
    rt::KeyOrderReader reader;
    ASSERT_TRUE(reader.open(layout(), dir.path(), KEY_GRP).ok());
    EXPECT_EQ(reader.records(), 2000);
    EXPECT_EQ(reader.entries(), static_cast<std::int64_t>(expected.size()));
    std::vector<int> got;
    Rec r{};
    rt::Status s;
    int answer = 0;
    while ((answer = reader.next(&r, s)) == 1) got.push_back(r.NUM.get());
    EXPECT_EQ(answer, 0) << s.text;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(reader.next(&r, s), 0) << "the end stays the end";
}

const ReaderCase kReaderCases[] = {
    {"stored out of key order: sorted aside", false},
    {"stored in key order: the key file followed", true},
};

INSTANTIATE_TEST_SUITE_P(Ways, KeyOrderReading, ::testing::ValuesIn(kReaderCases),
                         rt::test::NameFromWhat{});

TEST(KeyOrderReader, AMissingKeyFileIsRefusedAtTheOpen) {
    rt::TempDir dir;
    make_file(dir.path(), records(false));
    std::filesystem::remove(rt::key_file_path(layout(), dir.path(), KEY_GRP));
    rt::KeyOrderReader reader;
    EXPECT_EQ(reader.open(layout(), dir.path(), KEY_GRP).number, rt::err::kRebuildKeys);
}

}  // namespace
}  // namespace isam_test
