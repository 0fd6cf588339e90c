// The throttle of failed logins: free attempts, then waits that double up to a cap, cleared by a
// success, forgotten after a quiet time, per address, within a bounded number of addresses.
#include "service/access/login_throttle.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using service_access::LoginThrottle;
using std::chrono::milliseconds;
using std::chrono::minutes;

const LoginThrottle::Clock::time_point t0{};

TEST(LoginThrottle, WaitsDoubleAfterTheFreeFailuresUpToTheCap) {
    LoginThrottle throttle;
    const long expected[] = {0, 0, 0, 0, 250, 500, 1000, 2000, 4000, 4000, 4000};
    auto at = t0;
    for (const long wait : expected) {
        EXPECT_EQ(throttle.wait_before("192.0.2.1", at), milliseconds(wait));
        EXPECT_EQ(throttle.wait_before("192.0.2.2", at), milliseconds(0));
        throttle.failed("192.0.2.1", at);
        at += milliseconds(wait);
    }
    for (int i = 0; i < 1000; ++i) throttle.failed("192.0.2.1", at);
    EXPECT_EQ(throttle.wait_before("192.0.2.1", at), milliseconds(4000));
}

TEST(LoginThrottle, ASuccessClearsTheAddress) {
    LoginThrottle throttle;
    for (int i = 0; i < 6; ++i) throttle.failed("198.51.100.7", t0);
    EXPECT_EQ(throttle.wait_before("198.51.100.7", t0), milliseconds(1000));
    throttle.succeeded("198.51.100.7");
    EXPECT_EQ(throttle.wait_before("198.51.100.7", t0), milliseconds(0));
    EXPECT_EQ(throttle.addresses(), 0u);
}

TEST(LoginThrottle, AnAddressQuietForTenMinutesStartsAfresh) {
    LoginThrottle throttle;
    for (int i = 0; i < 6; ++i) throttle.failed("::1", t0);
    EXPECT_EQ(throttle.wait_before("::1", t0 + minutes(9)), milliseconds(1000));
    throttle.failed("::1", t0 + minutes(9));  // the quiet time starts again
    EXPECT_EQ(throttle.wait_before("::1", t0 + minutes(18)), milliseconds(2000));
    EXPECT_EQ(throttle.wait_before("::1", t0 + minutes(19)), milliseconds(0));
    throttle.failed("::1", t0 + minutes(30));
    EXPECT_EQ(throttle.wait_before("::1", t0 + minutes(30)), milliseconds(0));
}

TEST(LoginThrottle, ManyAddressesCannotMakeItGrow) {
    LoginThrottle::Limits limits;
    limits.max_addresses = 100;
    LoginThrottle throttle(limits);
    for (int i = 0; i < 6; ++i) throttle.failed("attacked", t0 + milliseconds(1));
    auto at = t0 + milliseconds(2);
    for (int i = 0; i < 10000; ++i) {
        throttle.failed("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), at);
        at += milliseconds(1);
        ASSERT_LE(throttle.addresses(), 100u);
    }
    // The address quiet the longest made room first.
    EXPECT_EQ(throttle.wait_before("attacked", at), milliseconds(0));
}

TEST(LoginThrottle, ThreadsShareIt) {
    LoginThrottle throttle;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                throttle.failed("shared", t0);
                throttle.failed("own" + std::to_string(t), t0);
                throttle.wait_before("shared", t0);
                if (i % 100 == 0) throttle.succeeded("own" + std::to_string(t));
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(throttle.wait_before("shared", t0), milliseconds(4000));
    EXPECT_EQ(throttle.addresses(), 9u);
}

}  // namespace
