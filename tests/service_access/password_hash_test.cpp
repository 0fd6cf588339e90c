// Passwords are kept as argon2id hashes that only the same password verifies.
#include "service/access/password_hash.h"

#include <gtest/gtest.h>

namespace {

using namespace service_access;

TEST(PasswordHash, OnlyTheSamePasswordVerifies) {
    const std::string hash = hash_password("pa:ss wörd");
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_EQ(hash.find("pa:ss"), std::string::npos);
    EXPECT_TRUE(is_password_hash(hash));
    EXPECT_TRUE(verify_password(hash, "pa:ss wörd"));
    for (const char* other : {"", "pa:ss word", "pa:ss wörd ", "PA:SS WÖRD"})
        EXPECT_FALSE(verify_password(hash, other)) << other;
}

TEST(PasswordHash, EachHashHasItsOwnSalt) {
    const std::string a = hash_password("secret"), b = hash_password("secret");
    EXPECT_NE(a, b);
    EXPECT_TRUE(verify_password(b, "secret"));
}

TEST(PasswordHash, TextsThatAreNoHashVerifyNothing) {
    const std::string good = hash_password("secret");
    for (const std::string& text :
         {std::string(), std::string("secret"), std::string("$argon2i$v=19$m=4096,t=3,p=1$abc$def"),
          good.substr(0, good.size() - 4), std::string(1000, 'a'), "x" + good}) {
        EXPECT_FALSE(is_password_hash(text)) << text;
        EXPECT_FALSE(verify_password(text, "secret")) << text;
    }
}

}  // namespace
