// Session keys: good for an hour on every copy that shares the key file, refused when changed,
// made under another key, or no key at all; the key file made once, 0600, and refused when wrong.
#include "service/access/session_keys.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/isam/fixture.h"
#include "tests/service_access/secret_files.h"

namespace {

using namespace service_access;
using namespace access_test;

constexpr std::int64_t kNow = 1'798'761'600;  // 2027-01-01 00:00:00 UTC

SessionKeys keys_of(unsigned char fill) {
    SessionKeys::Secret secret;
    secret.fill(fill);
    return SessionKeys(secret);
}

TEST(SessionKeys, AKeyIsGoodForAnHour) {
    const SessionKeys keys = keys_of(7);
    for (const std::string& user :
         {std::string("ana"), std::string("Ana María"), std::string("x"), std::string(200, 'z')}) {
        const std::string key = keys.issue(user, kNow);
        EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789-_"),
                  std::string::npos)
            << key;
        struct Case {
            std::int64_t at;
            SessionCheck::Outcome outcome;
        };
        for (const Case c :
             {Case{kNow, SessionCheck::Valid}, Case{kNow - 100, SessionCheck::Valid},
              Case{kNow + 3599, SessionCheck::Valid}, Case{kNow + 3600, SessionCheck::Expired},
              Case{kNow + 86400 * 365, SessionCheck::Expired}}) {
            const SessionCheck check = keys.check(key, c.at);
            EXPECT_EQ(check.outcome, c.outcome) << user << " at " << c.at - kNow;
            EXPECT_EQ(check.user, c.outcome == SessionCheck::Valid ? user : "");
        }
    }
}

TEST(SessionKeys, AChangedKeyOrOneOfAnotherSecretIsInvalid) {
    const SessionKeys keys = keys_of(7);
    const std::string key = keys.issue("ana", kNow);
    EXPECT_EQ(keys_of(8).check(key, kNow).outcome, SessionCheck::Invalid);
    // Every character changed in turn, the key cut short, lengthened, or no key.
    for (std::size_t i = 0; i < key.size(); ++i) {
        std::string changed = key;
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(keys.check(changed, kNow).outcome, SessionCheck::Invalid) << i;
    }
    for (const std::string& other :
         {key.substr(0, key.size() - 1), key + "A", key + "=", std::string(), std::string("A"),
          std::string(2000, 'A'), std::string("not a key at all!"), key.substr(0, 20)})
        EXPECT_EQ(keys.check(other, kNow).outcome, SessionCheck::Invalid) << other;
    // An expired key changed to look later is invalid, not expired.
    const std::string old = keys.issue("ana", kNow - 7200);
    std::string later = old;
    later[5] = later[5] == 'z' ? 'y' : 'z';
    EXPECT_EQ(keys.check(later, kNow).outcome, SessionCheck::Invalid);
    EXPECT_EQ(keys.check(old, kNow).outcome, SessionCheck::Expired);
}

TEST(SessionKeys, CopiesSharingTheKeyFileTakeEachOthersKeys) {
    rt::TempDir dir;
    const auto path = dir.path() / "session.key";
    std::string error;
    const auto first = SessionKeys::open(path, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_EQ(read_file(path).size(), 32u);
    EXPECT_EQ(names_in(dir.path()), "session.key ");
    const std::string bytes = read_file(path);
    const auto second = SessionKeys::open(path, error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(read_file(path), bytes);
    const SessionCheck check = second->check(first->issue("ana", kNow), kNow + 10);
    EXPECT_EQ(check.outcome, SessionCheck::Valid);
    EXPECT_EQ(check.user, "ana");
    // A new key file is a new secret: the keys of the old one end.
    const auto elsewhere = SessionKeys::open(dir.path() / "other.key", error);
    ASSERT_TRUE(elsewhere) << error;
    EXPECT_EQ(elsewhere->check(first->issue("ana", kNow), kNow).outcome, SessionCheck::Invalid);
}

TEST(SessionKeys, CopiesStartingAtOnceMakeOneKeyFile) {
    rt::TempDir dir;
    const auto path = dir.path() / "session.key";
    std::vector<std::optional<SessionKeys>> copies(8);
    std::vector<std::thread> starts;
    for (auto& copy : copies)
        starts.emplace_back([&] {
            std::string error;
            copy = SessionKeys::open(path, error);
        });
    for (auto& start : starts) start.join();
    const std::string key = copies[0].value().issue("ana", kNow);
    for (const auto& copy : copies) {
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->check(key, kNow).outcome, SessionCheck::Valid);
    }
    EXPECT_EQ(names_in(dir.path()), "session.key ");
}

TEST(SessionKeys, RefusesAKeyFileOfTheWrongSizeOrOpenToOthers) {
    struct Case {
        std::string bytes;
        mode_t mode;
        std::string error;
    };
    const Case cases[] = {
        {"", 0600, "holds 0 bytes, a key file 32"},
        {std::string(31, 'k'), 0600, "holds 31 bytes, a key file 32"},
        {std::string(33, 'k'), 0600, "holds 33 bytes, a key file 32"},
        {std::string(32, 'k'), 0640, "others than its owner may use the key (chmod 600 PATH)"},
        {std::string(32, 'k'), 0604, "others than its owner may use the key (chmod 600 PATH)"},
        {std::string(32, 'k'), 0660, "others than its owner may use the key (chmod 600 PATH)"},
    };
    rt::TempDir dir;
    const auto path = dir.path() / "session.key";
    for (const Case& c : cases) {
        write_file(path, c.bytes, c.mode);
        std::string error;
        EXPECT_FALSE(SessionKeys::open(path, error)) << c.error;
        std::string expected = path.string() + ": " + c.error;
        if (const auto at = expected.find("PATH"); at != std::string::npos)
            expected.replace(at, 4, path.string());
        EXPECT_EQ(error, expected);
        EXPECT_EQ(read_file(path), c.bytes);
    }
    std::string error;
    EXPECT_FALSE(SessionKeys::open(dir.path() / "no folder" / "session.key", error));
    EXPECT_EQ(error, (dir.path() / "no folder" / "session.key").string() +
                         ": cannot make the key file: No such file or directory");
}

}  // namespace
