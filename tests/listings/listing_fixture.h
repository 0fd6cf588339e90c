// The set-up every listing test shares: a scripted console and the printer set to a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "print/printing.h"
#include "tests/listings/expected_stream.h"
#include "tests/listings/guide_fixture.h"
#include "tests/support/screen_test.h"

namespace listing_test {

class ListingTest : public ::testing::Test {
  protected:
    // Makes the guide and points GUIARADIO_PRINTER at a file in its folder.
    void make_guide(const std::vector<GradioRecord>& guide, std::int32_t update_day = 73116) {
        files.reset();
        files = std::make_unique<GuideFiles>(guide, update_day);
        setenv("GUIARADIO_PRINTER", files->printer_file().c_str(), 1);
    }
    void TearDown() override {
        files.reset();
        unsetenv("GUIARADIO_PRINTER");
    }
    std::string output() const { return printed(files->printer_file()); }

    rt::test::ScriptedScreen screen;
    rt::ScriptedConsole& con = screen.con;
    std::unique_ptr<GuideFiles> files;
};

}  // namespace listing_test
