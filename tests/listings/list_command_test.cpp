// guiaradio-data list: expired and expiring licences around the day, and the bureaus' counts
// against the guide, in each format.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/search_fold.h"
#include "runtime/core/clock.h"
#include "runtime/core/cp850.h"
#include "runtime/core/date.h"
#include "runtime/isam/fixture.h"
#include "tests/listings/guide_fixture.h"
#include "tools/commands.h"
#include "tools/csv.h"

namespace listing_test {
namespace {

const std::int32_t kToday = *rt::day_number(2027, 1, 2);

// Runs the tool with stderr captured; stdout goes to the file `out` through --output.
struct Outcome {
    int status;
    std::string err;
};

Outcome run(std::vector<std::string> args) {
    ::testing::internal::CaptureStderr();
    const int status = tools::run_tool(args);
    return {status, ::testing::internal::GetCapturedStderr()};
}

// The first column of every CSV row after the header.
std::vector<std::string> first_column(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    tools::CsvReader reader(in);
    tools::CsvRow row;
    std::vector<std::string> out;
    bool header = true;
    while (reader.next(row)) {
        if (!header) out.push_back(row.fields.at(0));
        header = false;
    }
    return out;
}

// Operators of zone 3 expiring on the given days (0: no expiry), suffixes in that order.
std::vector<GradioRecord> expiring_on(const std::vector<std::int32_t>& days) {
    std::vector<GradioRecord> v;
    for (std::size_t i = 0; i < days.size(); ++i) {
        GradioRecord r = operator_record('3', static_cast<int>(i));
        r.VENCI = days[i];
        v.push_back(r);
    }
    return v;
}

class ListCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_state();
        clock.day = kToday;
        rt::set_clock(&clock);
    }
    void TearDown() override { rt::set_clock(nullptr); }
    rt::ManualClock clock;
};

TEST_F(ListCommand, ExpiredAndExpiringAroundTheDay) {
    // CA3AAA .. CA3AAF expire on these days.
    const std::vector<std::int32_t> days = {0,          kToday - 1,  kToday,
                                            kToday + 1, kToday + 30, kToday + 31};
    GuideFiles files(expiring_on(days), kToday, false);
    const std::string dir = files.dir().string(), out = (files.dir() / "list.csv").string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {{"expired"}, {"CA3AAA", "CA3AAB"}},  // a blank expiry counts as expired
        {{"expiring"}, {"CA3AAC", "CA3AAD", "CA3AAE"}},
        {{"expiring", "--within", "0"}, {"CA3AAC"}},
        {{"expiring", "--within", "31"}, {"CA3AAC", "CA3AAD", "CA3AAE", "CA3AAF"}},
        {{"expired", "--date", "2027-01-04"}, {"CA3AAA", "CA3AAB", "CA3AAC", "CA3AAD"}},
        {{"expiring", "--date", "2026-12-31", "--within", "1"}, {"CA3AAB"}},
        {{"expired", "--zone", "3"}, {"CA3AAA", "CA3AAB"}},
        {{"expired", "--zone", "4"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = {"list", "--dir", dir, "--format", "csv", "--output", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(first_column(out), c.calls);
    }
}

TEST_F(ListCommand, ClubsFoldCaseAndAccentsAndKeepZoneOrder) {
    std::vector<GradioRecord> guide = expiring_on({0, 0, 0, 0});
    const char* clubs[] = {
        "RC PE\xA5"
        "A",
        "rc pe\xA4"
        "a",
        "", "RC OTRO"};  // Ñ, ñ (cp850)
    for (std::size_t i = 0; i < guide.size(); ++i) guide[i].RADIOCLUB = clubs[i];
    guide.push_back(operator_record('1', 9));
    guide.back().RADIOCLUB = clubs[0];
    guide.back().VENCI = 0;
    GuideFiles files(guide, kToday, false);
    const std::string dir = files.dir().string(), out = (files.dir() / "list.csv").string();
    for (const auto& [club, calls] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"rc peña", {"CA1AAJ", "CA3AAA", "CA3AAB"}},
             {"", {"CA3AAC"}},
             {"RC OTRO ", {"CA3AAD"}},
             {"RC NINGUNO", {}}}) {
        SCOPED_TRACE(club);
        const Outcome r = run(
            {"list", "--dir", dir, "expired", "--club", club, "--format", "csv", "--output", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(first_column(out), calls);
    }
}

TEST_F(ListCommand, TextPagesAreThoseOfTheListings) {
    std::vector<GradioRecord> guide = expiring_on({0, kToday - 40});
    guide[1].RADIOCLUB =
        "RC PE\xA5"
        "A";
    GuideFiles files(guide, kToday, false);
    const std::string out = (files.dir() / "list.txt").string();
    ASSERT_EQ(run({"list", "--dir", files.dir().string(), "expired", "--output", out}).status, 0);
    std::string expected = "\n\n       LICENCIAS VENCIDAS AL  2/01/2027\n" + std::string(111, ' ') +
                           "Página    1\n\n"
                           "       SEÑAL   NOMBRES                               RADIO CLUB       "
                           "VENCE\n       ";
    for (int i = 0; i < 73; ++i) expected += "─";
    expected +=
        "\n       CA3AAA  OPERADOR 0 MUÑOZ                                         /  /\n"
        "       CA3AAB  OPERADOR 1 MUÑOZ                      RC PEÑA          23/11/2026\n";
    // The rest of the one 66-line page is blank.
    expected += std::string(66 - std::count(expected.begin(), expected.end(), '\n'), '\n');
    EXPECT_EQ(printed(out), expected);
}

}  // namespace
}  // namespace listing_test
