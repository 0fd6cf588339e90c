// The order of both listings on a guide whose records are stored out of key order, with what key
// order makes hard: code page 850's accented capitals and small letters beside ASCII ones (the key
// makes capitals of a-z only), blanks inside a suffix, a blank suffix, a blank zone, a record with
// both blank (no entry in the key: never listed), and a small-letter zone between the records of
// its capital, where a zone's listing ends.
#include <gtest/gtest.h>

#include "tests/listings/listing_fixture.h"

namespace listing_test {
namespace {

using rt::test::Ending;

GradioRecord hard_record(char zone, const std::string& sufijo, int i) {
    GradioRecord r = operator_record(zone, i);
    r.SUFIJO = sufijo;
    r.SENAL = std::string("CA") + zone + sufijo;
    return r;
}

char capital(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Octal escapes: code page 850's \220 is E acute, \245 N tilde, \244 n tilde.
std::vector<GradioRecord> hard_guide() {
    struct Op {
        char zone;
        const char* sufijo;
    };
    const Op ops[] = {{'1', "zzz"},    {'1', "\220AA"}, {'1', "EAA"}, {'1', "eab"}, {'1', "\245OO"},
                      {'1', "NOO"},    {'1', "\244oo"}, {'1', "A C"}, {'1', ""},    {'1', "ABC"},
                      {'A', "AAC"},    {'a', "AAB"},    {'A', "AAA"}, {' ', "QQQ"}, {' ', ""},
                      {'\220', "AAA"}, {'3', "B"},      {'3', "A"}};
    std::vector<GradioRecord> guide;
    int i = 0;
    for (const Op& op : ops) guide.push_back(hard_record(op.zone, op.sufijo, i++));
    return guide;
}

// The records the key holds, in its order: every one but those with zone and suffix blank.
std::vector<GradioRecord> keyed(const std::vector<GradioRecord>& guide) {
    std::vector<GradioRecord> v;
    for (const GradioRecord& r : in_key_order(guide))
        if (r.ZONA.trimmed() != "" || r.SUFIJO.trimmed() != "") v.push_back(r);
    return v;
}

class ListingOrder : public ListingTest {
  protected:
    void SetUp() override { make_guide(guide); }
    const std::vector<GradioRecord> guide = hard_guide();
};

TEST_F(ListingOrder, FullListingIsInTheKeysOrder) {
    ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
    const auto sorted = keyed(guide);
    ASSERT_EQ(sorted.size(), guide.size() - 1);
    EXPECT_EQ(output(), listing(sorted, " 5/03/2001"));
}

TEST_F(ListingOrder, ZoneListingStartsAtItsZoneInKeyOrderAndEndsAtTheFirstOtherZone) {
    // 'A': its first record, as 'a' AAB comes next; 'a': none, as 'A' AAA comes first.
    for (char zone : {'1', 'A', 'a', ' ', '\220', '3'}) {
        SCOPED_TRACE(std::string("zone '") + zone + "'");
        std::vector<GradioRecord> expected;
        bool started = false;
        for (const GradioRecord& r : keyed(guide)) {
            const auto z = static_cast<unsigned char>(capital(r.ZONA[0]));
            if (!started && z < static_cast<unsigned char>(capital(zone))) continue;
            started = true;
            if (r.ZONA[0] != zone) break;
            expected.push_back(r);
        }
        ZONA_IMP = std::string(1, zone);
        ASSERT_EQ(screen.run(ZONA_0), Ending::Returned);
        EXPECT_EQ(output(), listing(expected, " 5/03/2001", zone));
        EXPECT_EQ(expected.empty(), zone == 'a');
        std::filesystem::remove(files->printer_file());
    }
}

}  // namespace
}  // namespace listing_test
