// find: each output format byte for byte, --limit, the exit statuses, and CSV that import takes
// back.
#include <gtest/gtest.h>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/core/cp850.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::read_text;
using tools_test::run;
using tools_test::write_text;

// Each test gets its own folder with three operators imported from CSV. The rows are out of
// call-sign order on purpose of the tests below: sorted output has to come from the tool. Columns
// that the CSV lacks, such as ZONA and CALLE, end up empty.
class Find : public ::testing::Test {
  protected:
    void SetUp() override {
        write_text(tmp.path() / "in.csv",
                   "SENAL,NOMBRES,AP_PAT,AP_MAT,POBLACION,RADIOCLUB,VENCI,LIC\n"
                   "CE3BBB,ANA NÚÑEZ MUÑOZ,NÚÑEZ,MUÑOZ,CONCEPCIÓN,RC ARAUCO,2027-03-31,7\n"
                   "CE3AAA,\"PEDRO \"\"EL\"\" ÁLVAREZ\",ÁLVAREZ,SOTO,ÑUÑOA,,,12\n"
                   "CE2CCC,JOSÉ ARAYA PEÑA,ARAYA,PEÑA,TALCA,,2030-01-02,3\n");
        const auto r = run({"import", "--dir", dir(), "--guide", (tmp.path() / "in.csv").string()});
        // A fatal failure in SetUp keeps the test body from running, so no test searches a folder
        // whose import failed.
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::string dir() const { return tmp.path().string(); }
    rt::TempDir tmp;
};

TEST_F(Find, TextIsOneAlignedLinePerOperatorInCallSignOrder) {
    const auto r = run({"find", "--dir", dir(), "a"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string club_pad(15, ' ');  // no club; a line ends at its last text
    // Pads to `n` characters, not bytes. Code page 850 has one byte per character, so the
    // converted length is the width: `JOSÉ ARAYA PEÑA` is 17 bytes in UTF-8 but 15 characters, and
    // gets 21 blanks to reach 36. The text must not be longer than `n`, as the unsigned
    // subtraction would wrap.
    auto pad = [](std::string s, std::size_t n) {
        return s + std::string(n - rt::cp850_from_utf8(s).size(), ' ');
    };
    // The columns are 6, 36, 17 and 15 wide with two blanks between them. CE2CCC has no club but a
    // date, so the empty club column is kept to hold the date in place. CE3AAA has neither, so its
    // line stops after the commune without trailing blanks.
    EXPECT_EQ(r.out, pad("CE2CCC", 6) + "  " + pad("JOSÉ ARAYA PEÑA", 36) + "  " +
                         pad("TALCA", 17) + "  " + club_pad + "  2030-01-02\n" + pad("CE3AAA", 6) +
                         "  " + pad("PEDRO \"EL\" ÁLVAREZ", 36) + "  " + "ÑUÑOA\n" +
                         pad("CE3BBB", 6) + "  " + pad("ANA NÚÑEZ MUÑOZ", 36) + "  " +
                         pad("CONCEPCIÓN", 17) + "  " + pad("RC ARAUCO", 15) + "  2027-03-31\n");
}

TEST_F(Find, CsvIsTheImportFormatAndImportsAgain) {
    // `nunez` has to find `NÚÑEZ`: the search ignores letter case and accents.
    const auto r = run({"find", "--dir", dir(), "--format", "csv", "nunez"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto header = r.out.substr(0, r.out.find('\n'));
    // The columns come in the table's own order, starting with LIC, and not in that of the
    // imported CSV, which began with SENAL.
    EXPECT_EQ(header.rfind("LIC,C,CL,VENCI,SENAL,", 0), 0u) << header;
    EXPECT_NE(r.out.find("\n7,,,2027-03-31,CE3BBB,"), std::string::npos) << r.out;
    // Two line ends are the header and one operator.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    // Re-imported elsewhere, it gives that one operator back with the same fields.
    rt::TempDir other;
    write_text(other.path() / "found.csv", r.out);
    ASSERT_EQ(run({"import", "--dir", other.path().string(), "--guide",
                   (other.path() / "found.csv").string()})
                  .code,
              0);
    // The other folder holds just the one operator, so the shorter word `CE3` finds it alone
    // there, and the output must equal the first one byte for byte.
    const auto again = run({"find", "--dir", other.path().string(), "--format", "csv", "CE3"});
    EXPECT_EQ(again.out, r.out);
}

TEST_F(Find, JsonIsAnArrayOfObjectsNamedByTheFields) {
    // Numbers stand bare, an empty text field is `""` and a missing date is null. The quotes
    // within the name are escaped, and accented letters stay as UTF-8.
    const auto r = run({"find", "--dir", dir(), "--format", "json", "alvarez"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "[\n  {\"LIC\": 12, \"C\": \"\", \"CL\": \"\", \"VENCI\": null, \"SENAL\": \"CE3AAA\", "
        "\"SUFIJO\": \"\", \"ZONA\": \"\", \"NOMBRES\": \"PEDRO \\\"EL\\\" ÁLVAREZ\", "
        "\"CALLE\": \"\", \"AP_PAT\": \"ÁLVAREZ\", \"AP_MAT\": \"SOTO\", "
        "\"POBLACION\": \"ÑUÑOA\", \"RADIOCLUB\": \"\", \"DR\": \"\", \"CASILLA\": \"\", "
        "\"CIUDAD\": \"\", \"EMAIL1\": \"\", \"EMAIL2\": \"\", \"TELEFONO\": \"\", "
        "\"FAX\": \"\", \"NACIM\": null}\n]\n");
    // `pe` finds PEÑA in CE2CCC and PEDRO in CE3AAA. Call-sign order puts LIC 3 before LIC 12, and
    // the second check covers the comma between the objects.
    const auto two = run({"find", "--dir", dir(), "--format=json", "pe"});
    EXPECT_EQ(two.out.find("[\n  {\"LIC\": 3,"), 0u) << two.out;
    EXPECT_NE(two.out.find("},\n  {\"LIC\": 12,"), std::string::npos) << two.out;
    // With nothing found the output is still a complete JSON array, so a program reading it needs
    // no special case; the exit code carries the result.
    const auto none = run({"find", "--dir", dir(), "--format", "json", "zzz"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(Find, LimitAndWordsInOneArgument) {
    const auto r = run({"find", "--dir", dir(), "--limit", "2", "A"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    // `A` matches all three operators, so a limit of 2 cuts one off. The first line shows that the
    // cut is made in call-sign order and not in the order of import.
    EXPECT_EQ(r.out.rfind("CE2CCC", 0), 0u);
    // The argument `ana nunez` is split at the blank into two words. The words may be in different
    // fields of a record: here two are in NOMBRES and the third in RADIOCLUB.
    const auto words = run({"find", "--dir", dir(), "ana nunez", "arauco"});
    EXPECT_EQ(words.code, 0);
    EXPECT_EQ(words.out.rfind("CE3BBB", 0), 0u);
    EXPECT_EQ(std::count(words.out.begin(), words.out.end(), '\n'), 1);
}

struct StatusCase {
    const char* name;
    std::vector<std::string> args;  // after "find --dir D"
    int code;
    const char* message;  // part of stderr ("" for none)
};

// Find already derives from ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class FindStatus : public Find, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FindStatus, ExitsAsGrepDoes) {
    const StatusCase& c = GetParam();
    std::vector<std::string> args{"find", "--dir", dir()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tools_test::ToolResult r = tools_test::run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    // The empty message needs its own branch: find("") succeeds on any text, so it would never
    // notice unwanted output on stderr.
    if (*c.message == '\0')
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

const StatusCase kStatuses[] = {
    {"Found", {"talca"}, 0, ""},
    {"NoneFound", {"zzzz"}, 1, ""},
    {"ACharacterNoRecordCanHold", {"ALVAREZ€"}, 1, ""},
    {"NoWord", {}, 2, "no word to find"},
    {"OnlyBlanks", {"  "}, 2, "no word to find"},
    {"UnknownFormat", {"--format", "xml", "a"}, 2, "--format: 'xml' is not text, csv or json"},
    {"ZeroLimit", {"--limit", "0", "a"}, 2, "--limit: '0' is not a number of 1 or more"},
    {"LimitNotANumber", {"--limit", "x", "a"}, 2, "--limit: 'x' is not a number"},
    {"UnknownOption", {"--fast", "a"}, 2, "unknown option '--fast'"},
    {"NotUtf8", {"AL\xff"}, 2, "is not UTF-8 text"},
    {"WordAfterDoubleDash", {"--", "--talca"}, 1, ""},
    {"SixtyFourWords", std::vector<std::string>(64, "a"), 0, ""},
    {"TooManyWords", std::vector<std::string>(997, "a"), 2,
     "997 words: at most 64 can be looked for at once"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FindStatus, ::testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindFolder, WithoutAGuideOrWithStaleKeysSaysSoAndExits2) {
    rt::TempDir empty;
    const auto r = run({"find", "--dir", empty.path().string(), "a"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "guiaradio-data find: no guide in folder '" + empty.path().string() +
                         "': GRADIO.DAT missing\n");
    ASSERT_EQ(run({"demo", "--dir", empty.path().string(), "--operators", "20"}).code, 0);
    std::filesystem::remove(rt::search_file_path(gradio_layout(), empty.path()));
    const auto stale = run({"find", "--dir", empty.path().string(), "a"});
    EXPECT_EQ(stale.code, 2);
    EXPECT_NE(stale.err.find("KEY FILE MUST BE REBUILT"), std::string::npos) << stale.err;
    EXPECT_NE(stale.err.find("rebuild"), std::string::npos) << stale.err;
    ASSERT_EQ(run({"rebuild", "--dir", empty.path().string()}).code, 0);
    EXPECT_EQ(run({"find", "--dir", empty.path().string(), "a"}).code, 0);
}

}  // namespace
