// guiaradio-data list: expired and expiring licences around the day, and the bureaus' counts
// against the guide, in each format.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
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

// Rows of a CSV file, header first.
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    tools::CsvReader reader(in);
    tools::CsvRow row;
    std::vector<std::vector<std::string>> out;
    while (reader.next(row)) out.push_back(row.fields);
    return out;
}

TEST_F(ListCommand, BureauCountsAgreeWithTheGuide) {
    rt::TempDir tmp;
    const std::string dir = tmp.path().string();
    const std::string guide_csv = (tmp.path() / "guide.csv").string();
    const std::string out = (tmp.path() / "bureaus.csv").string();
    ASSERT_EQ(run({"demo", "--dir", dir, "--operators", "800"}).status, 0);
    ASSERT_EQ(run({"export", "--dir", dir, "--guide", guide_csv}).status, 0);
    const Outcome r = run({"list", "--dir", dir, "bureaus", "--format", "csv", "--output", out});
    ASSERT_EQ(r.status, 0) << r.err;

    // The counts made from the exported guide: members, expired, with a QSL address.
    const auto guide = csv_rows(guide_csv);
    std::map<std::string, std::size_t> col;
    for (std::size_t i = 0; i < guide.at(0).size(); ++i) col[guide[0][i]] = i;
    using Counts = std::array<int, 3>;
    std::map<std::string, Counts> clubs;
    Counts none{}, total{};
    const std::string today = "2027-01-02";
    for (std::size_t i = 1; i < guide.size(); ++i) {
        const auto& g = guide[i];
        const std::string club = g[col["RADIOCLUB"]];
        Counts& c = club.empty() ? none : clubs[fold_search_text(rt::cp850_from_utf8(club))];
        const std::string venci = g[col["VENCI"]];
        const bool direct = g[col["DR"]] == "S";
        const bool address = !g[col[direct ? "CALLE" : "CASILLA"]].empty() ||
                             !g[col[direct ? "POBLACION" : "CIUDAD"]].empty();
        for (Counts* k : {&c, &total}) {
            (*k)[0] += 1;
            (*k)[1] += venci.empty() || venci < today;
            (*k)[2] += address;
        }
    }
    const auto listed = csv_rows(out);
    ASSERT_EQ(listed.size(), clubs.size() + 3);
    EXPECT_EQ(listed[0],
              (std::vector<std::string>{"RADIOCLUB", "MEMBERS", "EXPIRED", "WITH_ADDRESS"}));
    auto counts = [](const std::vector<std::string>& row) {
        return Counts{std::stoi(row.at(1)), std::stoi(row.at(2)), std::stoi(row.at(3))};
    };
    std::size_t i = 1;
    for (const auto& [folded, c] : clubs) {
        SCOPED_TRACE(folded);
        EXPECT_EQ(fold_search_text(rt::cp850_from_utf8(listed[i][0])), folded);
        EXPECT_EQ(counts(listed[i]), c);
        ++i;
    }
    EXPECT_EQ(listed[i][0], "");
    EXPECT_EQ(counts(listed[i]), none);
    EXPECT_EQ(listed[i + 1][0], "TOTAL");
    EXPECT_EQ(counts(listed[i + 1]), total);
    EXPECT_EQ(total[0], static_cast<int>(guide.size() - 1));
    EXPECT_GT(total[1], 0);
    EXPECT_GT(none[0], 0);
}

TEST_F(ListCommand, BureauLinesOfAClubAndOfTheOperatorsWithoutOne) {
    // Route cases: club set; no club with DR "S"; lower-case "s" (the postal address); DR blank;
    // no club and a blank address.
    std::vector<GradioRecord> guide = expiring_on({kToday, 0, kToday + 5, kToday - 1, kToday});
    guide[0].RADIOCLUB = "RC UNO";
    guide[1].RADIOCLUB = "RC UNO";
    guide[1].CALLE = "";
    guide[1].POBLACION = "";
    guide[1].DR = "S";
    for (int i : {2, 3, 4}) guide[i].RADIOCLUB = "";
    guide[2].DR = "S";
    guide[3].DR = "s";
    guide[3].CASILLA = "";
    guide[3].CIUDAD = "";
    guide[4].DR = "";
    guide[4].CASILLA = "";
    guide[4].CIUDAD = "";
    GuideFiles files(guide, kToday, false);
    const std::string out = (files.dir() / "b.csv").string();
    ASSERT_EQ(
        run({"list", "--dir", files.dir().string(), "bureaus", "--format", "csv", "--output", out})
            .status,
        0);
    EXPECT_EQ(printed(out),
              "RADIOCLUB,MEMBERS,EXPIRED,WITH_ADDRESS\r\n"
              "RC UNO,2,1,1\r\n"
              ",3,1,1\r\n"
              "TOTAL,5,2,2\r\n");
    const std::string json = (files.dir() / "b.json").string();
    ASSERT_EQ(run({"list", "--dir", files.dir().string(), "bureaus", "--format", "json", "--output",
                   json})
                  .status,
              0);
    EXPECT_EQ(
        printed(json),
        "[\n"
        "  {\"RADIOCLUB\": \"RC UNO\", \"MEMBERS\": 2, \"EXPIRED\": 1, \"WITH_ADDRESS\": 1},\n"
        "  {\"RADIOCLUB\": \"\", \"MEMBERS\": 3, \"EXPIRED\": 1, \"WITH_ADDRESS\": 1},\n"
        "  {\"RADIOCLUB\": \"TOTAL\", \"MEMBERS\": 5, \"EXPIRED\": 2, \"WITH_ADDRESS\": 2}\n"
        "]\n");
}

TEST_F(ListCommand, JsonShowsABlankExpiryAsNull) {
    GuideFiles files(expiring_on({0, kToday - 3}), kToday, false);
    const std::string out = (files.dir() / "l.json").string();
    ASSERT_EQ(
        run({"list", "--dir", files.dir().string(), "expired", "--format", "json", "--output", out})
            .status,
        0);
    EXPECT_EQ(
        printed(out),
        "[\n"
        "  {\"SENAL\": \"CA3AAA\", \"NOMBRES\": \"OPERADOR 0 MUÑOZ\", \"RADIOCLUB\": \"\", "
        "\"VENCI\": null},\n"
        "  {\"SENAL\": \"CA3AAB\", \"NOMBRES\": \"OPERADOR 1 MUÑOZ\", \"RADIOCLUB\": \"RC 1\", "
        "\"VENCI\": \"2026-12-30\"}\n"
        "]\n");
}

TEST_F(ListCommand, ALongListGoesOnOnNewPagesWithTheirHeaders) {
    GuideFiles files(expiring_on(std::vector<std::int32_t>(56, 0)), kToday, false);
    const std::string out = (files.dir() / "l.txt").string();
    ASSERT_EQ(run({"list", "--dir", files.dir().string(), "expired", "--output", out}).status, 0);
    const std::string text = printed(out);
    const auto second = text.find('\f');
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.begin() + second, '\n'), 66);
    EXPECT_NE(text.find("Página    2", second), std::string::npos);
    EXPECT_EQ(text.find("CA3ACD"), text.rfind("CA3ACD"));  // the 56th operator, once
    EXPECT_GT(text.find("CA3ACD"), second);
    EXPECT_LT(text.find("CA3ACC"), second);
}

// The pages of a PDF or a text as the words of their lines, pages split at form feeds.
std::vector<std::vector<std::string>> words_of_pages(const std::string& text) {
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        for (std::size_t f; (f = line.find('\f')) != std::string::npos; line.erase(0, f + 1)) {
            std::istringstream words(line.substr(0, f));
            for (std::string w; words >> w;) pages.back().push_back(w);
            pages.emplace_back();
        }
        std::istringstream words(line);
        for (std::string w; words >> w;) pages.back().push_back(w);
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

TEST_F(ListCommand, PdfReadsBackPageForPageAsTheText) {
    GuideFiles files(expiring_on(std::vector<std::int32_t>(60, 0)), kToday, false);
    const std::string dir = files.dir().string();
    for (const char* kind : {"expired", "bureaus"}) {
        SCOPED_TRACE(kind);
        const std::string txt = (files.dir() / "l.txt").string();
        const std::string pdf = (files.dir() / "l.pdf").string();
        ASSERT_EQ(run({"list", "--dir", dir, kind, "--output", txt}).status, 0);
        ASSERT_EQ(run({"list", "--dir", dir, kind, "--format", "pdf", "--paper", "letter",
                       "--output", pdf})
                      .status,
                  0);
        const std::string shown = (files.dir() / "l.pdf.txt").string();
        ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + shown + "'").c_str()), 0);
        const auto text_pages = words_of_pages(printed(txt));
        EXPECT_EQ(text_pages.size(), std::string(kind) == "expired" ? 2u : 1u);
        EXPECT_EQ(words_of_pages(printed(shown)), text_pages);
    }
}

TEST_F(ListCommand, DamagedFilesAreReportedAndFail) {
    rt::TempDir tmp;
    const std::string dir = tmp.path().string();
    ASSERT_EQ(run({"demo", "--dir", dir, "--operators", "800"}).status, 0);
    std::filesystem::remove(tmp.path() / "GRADIO.K07");
    Outcome r = run({"list", "--dir", dir, "expired", "--format", "csv", "--output", "/dev/null"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("GRADIO.K07: missing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run 'guiaradio-data rebuild'"), std::string::npos) << r.err;

    std::filesystem::resize_file(tmp.path() / "GRADIO.DAT",
                                 std::filesystem::file_size(tmp.path() / "GRADIO.DAT") / 2);
    r = run({"list", "--dir", dir, "bureaus", "--output", "/dev/null"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("GRADIO.DAT: FILE DAMAGED"), std::string::npos) << r.err;
}

TEST_F(ListCommand, UsageErrorsAndFailures) {
    GuideFiles files(expiring_on({0}), kToday, false);
    const std::string dir = files.dir().string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"list", "--dir", dir}, 2, "give expired, expiring or bureaus"},
        {{"list", "--dir", dir, "lapsed"}, 2, "'lapsed' is not expired, expiring or bureaus"},
        {{"list", "--dir", dir, "expired", "--within", "3"}, 2, "--within goes with expiring"},
        {{"list", "--dir", dir, "expiring", "--within", "-1"}, 2, "--within takes a number"},
        {{"list", "--dir", dir, "expired", "--date", "2027-02-30"}, 2, "--date takes a date"},
        {{"list", "--dir", dir, "expired", "--zone", "3", "--club", "X"}, 2, "not both"},
        {{"list", "--dir", dir, "bureaus", "--zone", "3"}, 2, "go with expired or expiring"},
        {{"list", "--dir", dir, "expired", "--format", "raw"}, 2, "--format takes text, csv"},
        {{"list", "--dir", dir, "expired", "--paper", "a4"}, 2, "--paper goes with --format pdf"},
        {{"list", "--dir", dir + "/none", "expired"}, 1, "does not exist"},
        {{"list", "--dir", dir, "expired", "--output", dir + "/GRADIO.DAT"}, 1, "refused"},
        {{"list", "--dir", dir, "expired", "--output", "/dev/full"},
         1,
         "/dev/full: No space left on device"},
        {{"list", "--dir", dir, "bureaus", "--format", "csv", "--output", "/dev/full"},
         1,
         "/dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace listing_test
