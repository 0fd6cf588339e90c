// Whole-file create, staging, export iteration, check and rebuild.
#include "runtime/bulk/bulk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "runtime/fileset/folder_lock.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

// Runs the whole-file functions on small files in temporary folders and judges them by the records
// read back, the error numbers and the files left on disk. Records start as Rec values, which this
// function turns into the byte strings create_file takes; make_file is the shorter way where
// creation is not under test. Damage is done between calls, by SQL on a key file, by removing a
// file or by putting old bytes back, and check_file or an open must then notice it. The Check
// tests go on to rebuild_keys and expect a consistent file again.
std::vector<std::string> images(const std::vector<Rec>& rs) {
    std::vector<std::string> out;
    for (const Rec& r : rs) out.push_back(rt::record_image(r));
    return out;
}

// Files in the folder, the folder's lock files aside.
std::size_t file_count(const fs::path& dir) {
    std::size_t n = 0;
    // Whatever is not a lock file counts, so a leftover staged or half-made file would raise the
    // number.
    for (const auto& e : fs::directory_iterator(dir))
        if (!rt::is_folder_lock_file(e.path().filename().string())) ++n;
    return n;
}

TEST(Create, RecordsComeBackInPositionOrderByteForByte) {
    rt::TempDir dir;
    // The escape \x82 ends at the l, which is no hex digit, so the name is three bytes, two of
    // them above 0x7F. The other records cover blank fields with zero numbers, and a name of full
    // width with the highest 16-bit number.
    std::vector<Rec> rs = {rec("\x82l\xA4", "ab", -3, 72322), rec("", "", 0, 0),
                           rec("ZZZZZZ", "zz", 32767, 109211)};
    rs[1].FLAG = "\x01";  // a control character survives too
    ASSERT_TRUE(rt::create_file(layout(), dir.path(), images(rs)).ok());
    std::vector<std::string> back;
    std::vector<std::int32_t> positions;
    rt::Status s = rt::for_each_record(layout(), dir.path(), [&](std::int32_t pos, const void* r) {
        positions.push_back(pos);
        // Copied by length, not as a C string: the zero numbers of record 2 contain zero bytes,
        // where a C string would end.
        back.emplace_back(static_cast<const char*>(r), sizeof(Rec));
        return true;
    });
    ASSERT_TRUE(s.ok()) << s.detail;
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(back, images(rs));
    EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
}

TEST(Create, DuplicateNamesBothRecordsAndLeavesNothing) {
    rt::TempDir dir;
    // B and b differ as bytes but are equal as key values. The detail counts records from 1, so
    // they are records 2 and 3.
    rt::Status s =
        rt::create_file(layout(), dir.path(), images({rec("A"), rec("B"), rec("b"), rec("C")}));
    EXPECT_EQ(s.number, rt::err::kDuplicateKey);
    EXPECT_EQ(s.text, "CREATES DUPLICATE KEY");
    EXPECT_NE(s.detail.find("KEY_NAME"), std::string::npos) << s.detail;
    EXPECT_NE(s.detail.find("records 2 and 3"), std::string::npos) << s.detail;
    // The failure shows only at the third image, yet neither a data file nor a key file may
    // remain.
    EXPECT_EQ(file_count(dir.path()), 0u);
}

TEST(Create, RefusesWrongSizedImagesAndExistingFiles) {
    rt::TempDir dir;
    // A record is 16 bytes long, so this image is one byte short.
    rt::Status s = rt::create_file(layout(), dir.path(), {std::string(15, ' ')});
    EXPECT_NE(s.number, 0);
    EXPECT_NE(s.detail.find("record 1"), std::string::npos);
    ASSERT_TRUE(rt::create_file(layout(), dir.path(), images({rec("A")})).ok());
    s = rt::create_file(layout(), dir.path(), images({rec("B")}));
    EXPECT_EQ(s.number, rt::err::kFileExists);
    // The refused create must leave the first file as it was, with A and not B at position 1.
    EXPECT_EQ(contents(dir.path()), (std::vector<std::pair<std::int32_t, std::string>>{{1, "A"}}));
}

TEST(Create, StagedFilesReplaceTheOldOnlyWhenInstalled) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("OLD")});
    rt::CreateOptions staged;
    // With a suffix the new files are written beside the ones in use, so TEST.K03 stays and
    // TEST.K03.new appears.
    staged.stage_suffix = ".new";
    staged.replace = true;
    ASSERT_TRUE(rt::create_file(layout(), dir.path(), images({rec("N1"), rec("N2")}), staged).ok());
    EXPECT_EQ(contents(dir.path()).size(), 1u);  // still the old file
    EXPECT_TRUE(fs::exists(dir.path() / "TEST.K03.new"));
    {
        // The braces close this file again before install_staged puts other files in its place.
        Open f(dir.path());
        EXPECT_EQ(f.file.error_number(), 0);
    }
    const rt::FileLayout* const layouts[] = {&layout()};
    ASSERT_TRUE(rt::install_staged(layouts, dir.path(), ".new").ok());
    // The exact count also shows that no .new file stays behind after the install.
    EXPECT_EQ(file_count(dir.path()), 5u);  // data file, three key files, search index
    EXPECT_EQ(contents(dir.path()).size(), 2u);
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), 0);
}

TEST(Create, NewKeysBesideTheOldDataMustBeRebuilt) {
    // An install interrupted after the key files: the old data file with the new keys.
    rt::TempDir dir;
    make_file(dir.path(), {rec("OLD")});
    // Read before the second make_file, which puts the data of N1 in its place.
    std::string old_data = file_bytes(rt::data_file_path(layout(), dir.path()));
    make_file(dir.path(), {rec("N1")});
    // Old data and new keys both describe one record at position 1, so a comparison of record
    // counts would find nothing wrong. The open must still see that they do not belong together.
    put_bytes(rt::data_file_path(layout(), dir.path()), old_data);
    Open f(dir.path());
    EXPECT_EQ(f.file.error_number(), rt::err::kRebuildKeys);
}

TEST(ForEach, StopsWhenAskedAndReportsMissingFile) {
    rt::TempDir dir;
    int seen = 0;
    // With no file the callback is not run, so seen is still 0 for the second pass.
    rt::Status s = rt::for_each_record(layout(), dir.path(),
                                       [&](std::int32_t, const void*) { return ++seen < 2; });
    EXPECT_EQ(s.number, rt::err::kFileNotFound);
    make_file(dir.path(), {rec("A"), rec("B"), rec("C")});
    // Record 1 makes seen 1 and the pass goes on; record 2 makes it 2, the callback returns false
    // and C is not visited. Stopping this way is a success, not an error.
    s = rt::for_each_record(layout(), dir.path(),
                            [&](std::int32_t, const void*) { return ++seen < 2; });
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(seen, 2);
}

// A pass of some fields loads those and leaves every other field blank or zero, in position order
// or in the order of the caller's sort key.
TEST(ForEach, APassOfSomeFieldsReadsThoseAndBlanksTheRest) {
    rt::TempDir dir;
    // The names are out of order on purpose: by position they run B, C, A, by name A, B, C, so the
    // two passes cannot be mistaken for each other.
    make_file(dir.path(), {rec("B", "g1", 7, 72322), rec("C", "g2", -2, 1), rec("A", "g3", 5, 9)});
    const std::array<std::string_view, 2> fields = {"NUM", "NAME"};
    auto shown = [](const void* image) {
        Rec r;
        std::memcpy(&r, image, sizeof r);
        return rt::record_image(r);
    };
    auto expect = [](std::string_view name, std::int16_t num) {
        // The group and the day were not asked for, so they are expected blank and zero although
        // the stored records have values there.
        Rec r = rec(name, "", num, 0);
        r.FLAG = "";  // not read
        return rt::record_image(r);
    };
    std::vector<std::string> plain, sorted;
    std::vector<std::int32_t> sorted_pos;
    ASSERT_TRUE(rt::for_each_record(
                    layout(), dir.path(),
                    [&](std::int32_t, const void* r) {
                        plain.push_back(shown(r));
                        return true;
                    },
                    fields)
                    .ok());
    ASSERT_TRUE(rt::for_each_record_sorted(
                    layout(), dir.path(),
                    [](const void* r) {
                        Rec rc;
                        std::memcpy(&rc, r, sizeof rc);
                        return rc.NAME.trimmed();
                    },
                    [&](std::string_view, std::int32_t pos, const void* r) {
                        // The position stays with its record through the sort: A, first by name,
                        // was stored third, which gives 3, 1, 2.
                        sorted_pos.push_back(pos);
                        sorted.push_back(shown(r));
                        return true;
                    },
                    fields)
                    .ok());
    EXPECT_EQ(plain, (std::vector<std::string>{expect("B", 7), expect("C", -2), expect("A", 5)}));
    EXPECT_EQ(sorted_pos, (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_EQ(sorted, (std::vector<std::string>{expect("A", 5), expect("B", 7), expect("C", -2)}));
}

// What check finds after a key file is spoiled behind the service's back.
struct CheckCase {
    const char* what;
    const char* key_sql;  // run on TEST.K02
    const char* expect;   // text one of the problems contains
};

// The test stores the groups G, G, H at positions 1, 2, 3. The exchange turns the entries (G,1),
// (G,2), (H,3) into (G,3), (G,2), (H,1): counts, values and positions still match as sets, so
// check has to compare whole pairs. Position 9 in the extra entry belongs to no record.
const CheckCase kCheckCases[] = {
    {"missing entry", "DELETE FROM entries WHERE pos=2", "missing entry"},
    {"extra entry", "INSERT INTO entries VALUES(x'4747474747474747474747', 9)", "extra entry"},
    {"entry of the wrong record", "UPDATE entries SET pos=7 WHERE pos=1", "record 7"},
    // The same key values and the same positions, paired the other way round.
    {"two records' entries exchanged",
     "UPDATE entries SET pos = CASE pos WHEN 1 THEN 3 ELSE 1 END WHERE pos IN (1, 3)",
     "missing entry"},
    {"stale counter", "UPDATE keymeta SET counter=counter+5", "stale"},
    {"wrong definition", "UPDATE keymeta SET definition='x'", "not a valid key file"},
};

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, NamesTheInconsistency) {
    const CheckCase& c = GetParam();
    SCOPED_TRACE(c.what);
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G"), rec("B", "G"), rec("C", "H")});
    // Sound before the damage, so whatever is found below comes from the SQL.
    ASSERT_TRUE(rt::check_file(layout(), dir.path()).consistent());
    raw_sql(rt::key_file_path(layout(), dir.path(), KEY_GRP), c.key_sql);
    rt::CheckResult r = rt::check_file(layout(), dir.path());
    // A spoiled key is no failure of the check itself: status stays ok and the findings go into
    // problems.
    ASSERT_TRUE(r.status.ok());
    ASSERT_FALSE(r.problems.empty());
    bool named = false;
    for (const std::string& p : r.problems) {
        // rfind with start 0 can match only at the beginning, so this is a prefix test: the
        // untouched key files must not be blamed.
        EXPECT_EQ(p.rfind("TEST.K02", 0), 0u) << p;
        // One damage may give several problems; it is enough that one of them has the expected
        // text.
        named = named || p.find(c.expect) != std::string::npos;
    }
    EXPECT_TRUE(named) << r.problems[0];
    // The rebuild must also cope with a key file whose definition no longer matches.
    ASSERT_TRUE(rt::rebuild_keys(layout(), dir.path()).ok());
    EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
}

INSTANTIATE_TEST_SUITE_P(Cases, Check, ::testing::ValuesIn(kCheckCases), rt::test::NameFromWhat{});

// The parameterized cases run under the name Cases/Check, so this plain test can use Check without
// a clash of fixtures.
TEST(Check, MissingKeyFileAndMissingDataFile) {
    rt::TempDir dir;
    // Without a data file there is nothing to compare with, so this is an error in status, while a
    // missing key file below is listed as a problem.
    EXPECT_EQ(rt::check_file(layout(), dir.path()).status.number, rt::err::kFileNotFound);
    make_file(dir.path(), {rec("A")});
    fs::remove(rt::key_file_path(layout(), dir.path(), 3));
    rt::CheckResult r = rt::check_file(layout(), dir.path());
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0], "TEST.K03: missing");
    EXPECT_TRUE(rt::rebuild_keys(layout(), dir.path()).ok());
    EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
}

TEST(Fixture, WriteFixtureReplacesAndTempDirCleansUp) {
    fs::path where;
    {
        // The inner block ends the life of the folder object; its path is kept outside to look for
        // it afterwards.
        rt::TempDir dir;
        where = dir.path();
        rt::write_fixture(layout(), dir.path(), std::vector<Rec>{rec("A")});
        rt::write_fixture(layout(), dir.path(), std::vector<Rec>{rec("X"), rec("Y")});
        // Two records, not three: the second fixture replaced the first instead of adding to it.
        EXPECT_EQ(contents(dir.path()).size(), 2u);
        // X and x are equal as key values. write_fixture reports that by throwing, where
        // create_file returns a Status.
        EXPECT_THROW(rt::write_fixture(layout(), dir.path(), std::vector<Rec>{rec("X"), rec("x")}),
                     std::runtime_error);
    }
    EXPECT_FALSE(fs::exists(where));
}

}  // namespace
}  // namespace isam_test
