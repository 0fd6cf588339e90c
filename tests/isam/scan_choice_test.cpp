// The choice between the sort and the key file for a batch scan: the sort only for a large part
// of records that are not stored in key order, the key file's larger cache not for a range of
// less than a twentieth.
#include "runtime/bulk/scan_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/fileset/file_set.h"
#include "runtime/storage/sqlite_db.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

using rt::isam::ScanWay;

// 4000 records with unique names, in name order or out of it, in groups of 2%, 10% and 88%.
std::vector<Rec> records(bool in_name_order) {
    std::vector<Rec> v;
    for (int j = 0; j < 4000; ++j) {
        const int i = in_name_order ? j : (j * 7919) % 4000;
        v.push_back(rec("N" + std::to_string(10000 + i).substr(1),
                        i % 50 == 0 ? "AAA" : (i % 10 == 1 ? "CCC" : "BBB"),
                        static_cast<std::int16_t>(1 + i % 2), i));
    }
    return v;
}

struct ChoiceCase {
    const char* what;
    bool in_name_order;
    int key;
    std::string from;  // key bytes
    std::size_t same;
    rt::isam::ScanWay way;
};

class ScanChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ScanChoice, SortsOnlyALargePartOfRecordsOutOfKeyOrderAndCachesOnlyForAFewPercent) {
    const ChoiceCase& c = GetParam();
    rt::TempDir tmp;
    make_file(tmp.path(), records(c.in_name_order));
    rt::isam::Db db;
    ASSERT_EQ(db.open((tmp.path() / "TEST.DAT").string(), true), SQLITE_OK);
    const std::string key_file = rt::key_file_path(layout(), tmp.path(), c.key).string();
    ASSERT_EQ(db.exec("ATTACH " + rt::isam::sql_quote(key_file) + " AS k"), SQLITE_OK);
    EXPECT_EQ(rt::isam::quicker_scan(db.get(), layout(), c.key, "k.entries", c.from, c.same),
              c.way);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanChoice,
    ::testing::Values(
        ChoiceCase{"WholeKeyOutOfOrder", false, KEY_NAME, "", 0, ScanWay::Sort},
        ChoiceCase{"WholeKeyInOrder", true, KEY_NAME, "", 0, ScanWay::KeyFileCached},
        ChoiceCase{"EightyEightPercentOutOfOrder", false, KEY_GRP, "BBB", 3, ScanWay::Sort},
        ChoiceCase{"TenPercentOutOfOrder", false, KEY_GRP, "CCC", 3, ScanWay::KeyFileCached},
        ChoiceCase{"TwoPercentOutOfOrder", false, KEY_GRP, "AAA", 3, ScanWay::KeyFile},
        ChoiceCase{"FromAValueToTheEndOutOfOrder", false, KEY_GRP, "AAA", 0, ScanWay::Sort},
        // Records in name order: those of each KEY_NUM value follow in file order, two apart.
        ChoiceCase{"HalfOfAKeyWhoseRecordsFollowInFileOrder", true, KEY_NUM,
                   std::string("\x80\x02", 2), 2, ScanWay::KeyFileCached}),
    rt::test::NameFromWhat());

}  // namespace
}  // namespace isam_test
