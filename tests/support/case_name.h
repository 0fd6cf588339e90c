// Names for the cases of a parameterised test, taken from the case's own description, so that a
// case keeps its name however the table grows and can be picked out with --gtest_filter or ctest
// -R.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace rt::test {

// "start: flags clear, next gives the first" -> "start_flags_clear_next_gives_the_first": letters
// and digits kept, every run of anything else one underscore.
inline std::string case_name(std::string_view what) {
    std::string out;
    for (const char ch : what) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) != 0) {
            out += static_cast<char>(c);
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// The name generator for cases that carry their description in a member `what`.
struct NameFromWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.what);
    }
};

}  // namespace rt::test
