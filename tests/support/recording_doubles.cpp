/*
 * The call log and the hook live in function-local statics, built on first use, so every double in
 * the program shares them.
 */
#include "tests/support/recording_doubles.h"

namespace test_doubles {

std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

std::function<void()>& on_call() {
    static std::function<void()> hook;
    return hook;
}

void reset_doubles() {
    calls().clear();
    on_call() = nullptr;
}

void record(const std::string& entry) {
    calls().push_back(entry);
    if (on_call()) on_call()();
}

}  // namespace test_doubles
