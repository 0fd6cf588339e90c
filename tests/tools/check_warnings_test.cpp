// check's warnings: what makes a sound guide look wrong on screen or on paper. They leave the exit
// status 0 unless --strict.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/records.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/stored_guide.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run;

GradioRecord op(const char* senal, const char* zona, const char* sufijo, const char* nombres) {
    return tools_test::operator_record(senal, zona, sufijo, nombres);
}

struct Folder {
    rt::TempDir dir;
    Folder(const std::vector<GradioRecord>& guide, std::int32_t date) {
        tools_test::write_guide_folder(dir.path(), guide, date);
    }
    tools_test::ToolResult check(bool strict = false) const {
        return strict ? run({"check", "--dir", dir.path().string(), "--strict"})
                      : run({"check", "--dir", dir.path().string()});
    }
};

// Counts occurrences, which equals the number of lines only when `part` appears at most once in
// each.
int lines_with(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Records are numbered from 1 in the order listed. QA1AB ends with zone "1" and suffix "AB", so it
// is sound; QA3ABC ends in "3ABC" where zone 4 calls for "4ABC". The name literals are split after
// \xA5 because the next letter, 'A', would otherwise be read as part of the hexadecimal escape.
TEST(CheckWarnings, NameEachKindOfRecordThatLooksWrong) {
    GradioRecord keyless = op("", "", "", "");
    keyless.CL = "GENERAL";
    const Folder f({op("QA1AB", "1", "AB", "BIEN"),
                    op("qa1x", "1", "X", "MINUSCULAS"),  // case does not matter
                    keyless,
                    op("", "3", "ZZ",
                       "SIN SE\xA5"
                       "AL"),
                    op("QA3ABC", "4", "ABC", "OTRA ZONA"), op("QA5Q", "", "", "SIN ZONA"),
                    op("QA6A", "6", "A",
                       "JOS\x90 PE\xA5"
                       "A"),
                    op("QA6B", "6", "B", "Jose Pena"),
                    op("QA6C", "6", "C", "Jose Pena"),     // the same spelling again: no warning
                    op("QA7XY", "", "XY", "SIN DIGITO")},  // listed under the blank zone
                   73000);
    const auto r = f.check();
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string expected[] = {
        "warning: GRADIO.DAT: record 3: no look-up or listing shows it (every key field blank)",
        "warning: GRADIO.DAT: record 4: blank call sign (name 'SIN SEÑAL')",
        "warning: GRADIO.DAT: record 5 (QA3ABC): call sign does not end with its zone '4' and "
        "suffix 'ABC'",
        "warning: GRADIO.DAT: record 6 (QA5Q): in no listing: zone and suffix are blank",
        "warning: GRADIO.DAT: record 8 (QA6B): name 'Jose Pena' differs only by case or accents "
        "from 'JOSÉ PEÑA' (record 7)",
        "warning: GRADIO.DAT: record 10 (QA7XY): call sign does not end with its zone '' and "
        "suffix 'XY'",
        "6 warnings (the files are sound; --strict makes warnings fail)",
    };
    for (const std::string& e : expected) EXPECT_NE(r.err.find(e), std::string::npos) << e;
    // The closing summary says "warnings", without the colon, so it is not counted here.
    EXPECT_EQ(lines_with(r.err, "warning: "), 6) << r.err;
    // The blank after the number keeps "record 1 " from matching "record 10". Record 7 is not
    // tested this way, since the warning for record 8 mentions it.
    EXPECT_EQ(r.err.find("record 1 "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("record 2 "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("record 9 "), std::string::npos) << r.err;

    const auto strict = f.check(true);
    EXPECT_EQ(strict.code, 1);
    EXPECT_NE(strict.err.find("6 warnings (--strict: they count as failures)"), std::string::npos)
        << strict.err;
}

TEST(CheckWarnings, ManyOfAKindAreShownTenAndCounted) {
    std::vector<GradioRecord> guide;
    // Each record has a zone, a suffix and the same name, so the blank call sign is its only
    // warning: 10 are shown, 25 - 10 = 15 are summed up, and the total still says 25.
    for (int i = 0; i < 25; ++i) guide.push_back(op("", "1", std::to_string(i).c_str(), "X"));
    const Folder f(guide, 73000);
    const auto r = f.check();
    EXPECT_EQ(r.code, 0);
    // "(name" occurs only in the warnings for single records, which leaves the "and 15 more" line
    // out of the count.
    EXPECT_EQ(lines_with(r.err, "blank call sign (name"), 10) << r.err;
    EXPECT_NE(r.err.find("GRADIO.DAT: and 15 more records with a blank call sign"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("25 warnings"), std::string::npos);
}

// The demo guide writes some names in mixed case on purpose; nothing else in it looks wrong.
TEST(CheckWarnings, TheDemoGuideOnlyHasNamesInMixedCaseAndAnEmptyGuideNone) {
    rt::TempDir dir;
    ASSERT_EQ(run({"demo", "--dir", dir.path().string()}).code, 0);
    const auto r = run({"check", "--dir", dir.path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // Equal counts mean that no other kind of warning appears, without fixing how many the demo
    // data gives.
    EXPECT_EQ(lines_with(r.err, "warning: "), lines_with(r.err, "differs only by case or accents"))
        << r.err;
    // Running with --strict also shows that an empty guide passes when warnings would count as
    // failures.
    const Folder empty({}, 0);
    const auto e = empty.check(true);
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(e.err.find("warning"), std::string::npos) << e.err;
}

TEST(CheckWarnings, DamagedKeysAreStillAFailureWithoutWarnings) {
    // This record's blank call sign would normally bring a warning. With a key file gone, check
    // fails even without --strict and prints the failure alone, so the absence of "warning" is a
    // real test.
    const Folder f({op("", "1", "A", "X")}, 73000);
    std::filesystem::remove(f.dir.path() / "GRADIO.K03");
    const auto r = f.check();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

}  // namespace
