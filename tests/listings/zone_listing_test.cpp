// ZONA_0: one zone's operators by suffix, with the zone in the header.
#include <gtest/gtest.h>

#include "tests/listings/listing_fixture.h"

namespace listing_test {
namespace {

using rt::test::Ending;

// The tests share one guide of 68 operators in five zones; it stays in guide so that the expected
// listings are built from the same records that the program reads.
class ZoneListing : public ListingTest {
  protected:
    // Zone 1: 3 operators, zone 3: 60, zone 4: 2, blank zone: 2, zone A: 1.
    void SetUp() override {
        for (auto part : {zone_of('1', 3), zone_of('3', 60, 100), zone_of('4', 2, 300),
                          zone_of(' ', 2, 400), zone_of('A', 1, 500)})
            guide.insert(guide.end(), part.begin(), part.end());
        make_guide(guide);
    }
    std::vector<GradioRecord> of_zone(char zone) const {
        std::vector<GradioRecord> v;
        // Filtering after the sort keeps the order of the whole guide. The zone is compared as an
        // exact character, so 'a' does not pick up the records of 'A'.
        for (const GradioRecord& r : in_key_order(guide))
            if (r.ZONA[0] == zone) v.push_back(r);
        return v;
    }
    std::vector<GradioRecord> guide;
};

TEST_F(ZoneListing, PrintsOnlyTheZoneByPagesOf55) {
    struct Case {
        char zone;
        std::size_t operators;
        int pages;
    };
    // Zone 3 is the case that crosses a page: 60 operators fill one page of 55 and leave 5 for a
    // second, which gives 2 + 66 * 2 = 134 line feeds and PAGINA at 2.
    for (const Case c : {Case{'3', 60, 2}, Case{'1', 3, 1}, Case{' ', 2, 1}, Case{'A', 1, 1}}) {
        SCOPED_TRACE(std::string("zone '") + c.zone + "'");
        ZONA_IMP = std::string(1, c.zone);
        ASSERT_EQ(screen.run(ZONA_0), Ending::Returned);
        const auto selected = of_zone(c.zone);
        ASSERT_EQ(selected.size(), c.operators);
        const std::string out = output();
        EXPECT_EQ(out, listing(selected, " 5/03/2001", c.zone));
        EXPECT_EQ(line_feeds(out), 2 + 66 * c.pages);
        EXPECT_EQ(PAGINA, c.pages);
        EXPECT_EQ(ZONA_IMP, std::string(1, c.zone));  // read, not changed
        // Removed so that a next case that prints nothing cannot pass on this one's output.
        std::filesystem::remove(files->printer_file());
    }
}

TEST_F(ZoneListing, ZoneWithoutOperatorsPrintsOneEmptyPage) {
    // '2' lies between zones, '9' after the last, 'a' is matched exactly (records have 'A').
    for (char zone : {'2', '9', 'a'}) {
        SCOPED_TRACE(std::string("zone '") + zone + "'");
        ZONA_IMP = std::string(1, zone);
        ASSERT_EQ(screen.run(ZONA_0), Ending::Returned);
        EXPECT_EQ(output(), kSetup + zone_header(zone, " 5/03/2001", "  1") + "\x0D" + footer(55));
        std::filesystem::remove(files->printer_file());
    }
}

TEST_F(ZoneListing, FirstOperatorOfTheNextZoneIsNotPrinted) {
    ZONA_IMP = "3";
    ASSERT_EQ(screen.run(ZONA_0), Ending::Returned);
    // In key order zone 4 comes right after zone 3, so a listing that stops one record late would
    // print this suffix. The check on zone 3's last operator catches one that stops too early.
    const std::string next = of_zone('4').front().SENAL.str();
    EXPECT_EQ(output().find(next), std::string::npos);
    const std::string last = of_zone('3').back().SENAL.str();
    EXPECT_NE(output().find(last), std::string::npos);
}

TEST(ZoneListingBlank, BlankZoneWithoutBlankRecordsPrintsTheEmptyPage) {
    rt::test::ScriptedScreen screen;
    GuideFiles files(zone_of('1', 4), 73046);
    setenv("GUIARADIO_PRINTER", files.printer_file().c_str(), 1);
    ZONA_IMP = "";
    ASSERT_EQ(screen.run(ZONA_0), Ending::Returned);
    EXPECT_EQ(printed(files.printer_file()),
              kSetup + zone_header(' ', "25/12/2000", "  1") + "\x0D" + footer(55));
    // The environment belongs to the whole process, so later tests would still see this path.
    unsetenv("GUIARADIO_PRINTER");
}

}  // namespace
}  // namespace listing_test
