// A printer that fails: the error reaches the handler once, the listing ends cleanly and no data
// file changes.
#include <gtest/gtest.h>

#include <cstring>

#include "print/listing.h"
#include "runtime/console/keys.h"
#include "tests/listings/listing_fixture.h"

namespace listing_test {
namespace {

using rt::test::Ending;

class DeviceError : public ListingTest {};

TEST_F(DeviceError, HandlerIsCalledOnceAndTheListingReadsToItsEnd) {
    // Two commands that end with a failure status, and a device that opens but refuses every write
    // for lack of space.
    for (const char* setting : {"|exit 1", "|false", "/dev/full"}) {
        SCOPED_TRACE(setting);
        // 70 operators need a second page, so the listing has to get past a page change with the
        // printer already failed.
        make_guide(zone_of('2', 70));
        const std::string data = files->data_bytes();
        // A current record is set up so that the listing has a position and a buffer to put back.
        GRADIO.get(3);
        const GradioRecord before = GRA;
        std::vector<std::string> reasons;
        {
            // The scope ends before the reasons are counted, so a report made while the printer is
            // destroyed would be counted as well.
            rt::Printer printer(setting, [&](std::string_view why) {
                reasons.emplace_back(why);
                return false;
            });
            EXPECT_EQ(print_guide(full_listing(), printer, &con), "");
            EXPECT_FALSE(printer.close());
        }
        EXPECT_EQ(reasons.size(), 1u);
        EXPECT_EQ(std::memcmp(&GRA, &before, sizeof GRA), 0);
        EXPECT_EQ(GRADIO.position(), 3);
        EXPECT_EQ(files->data_bytes(), data);
    }
}

TEST_F(DeviceError, ScreenProgramShowsTheDevicePromptAndGoesOn) {
    struct Case {
        const char* setting;
        const char* reason;  // part of the reason shown
    };
    for (const Case c : {Case{"/dev/full", "No space left on device"},
                         Case{"/nonexistent-folder/PRN", "No such file or directory"}}) {
        SCOPED_TRACE(c.setting);
        make_guide(zone_of('2', 3));
        setenv("GUIARADIO_PRINTER", c.setting, 1);
        bool shown = false, named = false;
        // Queued ahead of the keys, so it looks at the screen while the first prompt is still
        // waiting for its answer. It searches 25 rows and so does not depend on where the prompt
        // stands.
        con.then([&] {
            for (int row = 1; row <= 25; ++row) {
                const std::string text = con.row_text(row);
                if (text.find(c.reason) != std::string::npos) shown = true;
                if (text.find("Printer " + std::string(c.setting)) != std::string::npos)
                    named = true;
            }
        });
        con.keys({rt::key::Enter, rt::key::Esc});  // retry once, then abandon
        ASSERT_EQ(screen.run(IMPRTODO), Ending::Returned);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(named);  // the prompt says which printer failed
        EXPECT_TRUE(con.script_empty());
        // The three operators fit on one page, and the failure and the retry must not count a
        // further one.
        EXPECT_EQ(PAGINA, 1);
    }
}

}  // namespace
}  // namespace listing_test
