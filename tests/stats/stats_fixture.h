// Fixture of the statistics screen tests: a statistics file made from record images in a
// temporary folder, opened as ESTADIST, under a scripted console on a patterned desktop.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "runtime/core/cp850.h"
#include "runtime/isam/fixture.h"
#include "tests/support/screen_test.h"

namespace stats_test {

// A statistics record with the given names (UTF-8, stored in code page 850) and every count 0.
inline EstadistRecord named(std::string_view region, std::string_view provincia = "",
                            std::string_view comuna = "") {
    EstadistRecord r{};
    r.REGION = rt::cp850_from_utf8(region);
    r.PROVINCIA = rt::cp850_from_utf8(provincia);
    r.COMUNA = rt::cp850_from_utf8(comuna);
    return r;
}
inline EstadistRecord region(std::string_view n) {
    return named(n);
}
inline EstadistRecord provincia(std::string_view n) {
    return named("", n);
}
inline EstadistRecord comuna(std::string_view n) {
    return named("", "", n);
}

inline std::string image(const EstadistRecord& r) {
    return rt::record_image(r);
}

class StatsTest : public rt::test::ScreenTest {
  protected:
    ~StatsTest() override { ESTADIST.close(); }

    // Writes the statistics file (positions 1, 2, ... in order) and opens it.
    void open_file(const std::vector<EstadistRecord>& records) {
        ESTADIST.close();
        rt::write_fixture(estadist_layout(), dir.path(), records);
        ESTADIST.set_directory(dir.path());
        ESTADIST.open();
        ASSERT_EQ(ESTADIST.error_number(), 0) << ESTADIST.error_text();
    }

    // Writes the statistics file and opens it read-only, through the file service's own check
    // of write access. The superuser may write anywhere, so during the open the real user id
    // is an ordinary user's, which that check uses.
    void open_read_only(const std::vector<EstadistRecord>& records) {
        namespace fs = std::filesystem;
        ESTADIST.close();
        rt::write_fixture(estadist_layout(), dir.path(), records);
        for (const auto& e : fs::directory_iterator(dir.path())) {
            fs::permissions(e.path(),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const bool root = ::geteuid() == 0;
        const bool switched = root && ::setresuid(65534, 0, 0) == 0;
        ESTADIST.set_directory(dir.path());
        ESTADIST.open();
        const bool restored = !switched || ::setresuid(0, 0, 0) == 0;
        ASSERT_TRUE(restored);
        ASSERT_EQ(root, switched) << "cannot take an ordinary user's id";
        fs::permissions(dir.path(), fs::perms::owner_all);
        ASSERT_EQ(ESTADIST.error_number(), 0) << ESTADIST.error_text();
    }

    // Fills the screen with a pattern, so that cells a window leaves alone can be told apart.
    void paint_desktop() { con.screen().fill(1, 1, rt::kRows, rt::kCols, 0x17, 0xB0); }

    // The stored image of the record at `pos`, or "" when there is none.
    std::string stored(std::int32_t pos) {
        ESTADIST.get(pos);
        if (ESTADIST.error_number() != 0) return "";
        return image(EST);
    }

    std::int64_t count() { return ESTADIST.record_count(); }

    rt::test::Ending run(void (*procedure)()) { return screen.run(procedure); }

    // Compares the screen as it was when the script ran out with a picture under fixtures/.
    ::testing::AssertionResult looks_like(const std::string& picture) {
        return rt::test::matches_picture(
            con.snapshot(), rt::test::load_picture(std::string(STATS_FIXTURES) + "/" + picture));
    }

    rt::TempDir dir;
};

}  // namespace stats_test
