// Libraries opened when first needed: their functions found, and what is missing said.
#include "runtime/core/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SharedLibrary, GivesTheFunctionsOfALibraryAndTheLoadersReasonForWhatIsMissing) {
    struct Case {
        const char* soname;
        const char* function;
        bool found;
        const char* reason;  // a part of error()
    };
    const Case cases[] = {
        {"libc.so.6", "strlen", true, ""},
        {"libc.so.6", "no_such_function_here", false, "no_such_function_here"},
        {"libno-such-library.so.9", "strlen", false, "libno-such-library.so.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.function);
        rt::SharedLibrary library(c.soname);
        decltype(&std::strlen) f = nullptr;
        library.look_up(f, c.function);
        EXPECT_EQ(f != nullptr, c.found);
        EXPECT_EQ(library.error().empty(), c.found);
        EXPECT_NE(library.error().find(c.reason), std::string::npos) << library.error();
        if (f != nullptr) {
            EXPECT_EQ(f("four"), 4u);
        }
    }
}

TEST(SharedLibrary, AnUnusableLibraryEndsTheProgramWithItsReasonAndStatusOne) {
    EXPECT_EXIT(rt::library_unusable("guiaradio-data", "libcairo.so.2: cannot open shared object"),
                ::testing::ExitedWithCode(1),
                "^guiaradio-data: libcairo.so.2: cannot open shared object\n$");
}

}  // namespace
