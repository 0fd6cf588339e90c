// Session keys of the callbook service: the user and the end of the session, signed with
// HMAC-SHA-512-256 under a secret kept in a key file. A key needs no record on the server: every
// copy of the service that reads the same key file takes the keys any of them gave out.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace service_access {

// How long a session key is good for, in seconds.
constexpr std::int64_t kSessionSeconds = 3600;

struct SessionCheck {
    enum Outcome { Valid, Expired, Invalid } outcome = Invalid;
    std::string user;  // whose session it is (Valid only)
};

class SessionKeys {
  public:
    using Secret = std::array<unsigned char, crypto_auth_KEYBYTES>;

    explicit SessionKeys(const Secret& secret) : secret_(secret) {}

    // The keys signed with the secret of the key file `path`: its 32 bytes, or, when there is no
    // such file, 32 random ones it is made of (mode 0600; of two copies starting at once, both
    // take the one written first). Nothing, with `error` set, when the file cannot be read or
    // written, holds other than 32 bytes, or others than its owner may read or write it.
    static std::optional<SessionKeys> open(const std::filesystem::path& path, std::string& error);

    // A key for `user` that is good until `now` (seconds since 1970) + kSessionSeconds: printable
    // and safe in a URL (letters, digits, '-' and '_').
    std::string issue(std::string_view user, std::int64_t now) const;

    // What `key` is at `now`: Valid with its user, Expired (signed here but past its end), or
    // Invalid (not signed with this secret, changed, or no key at all).
    SessionCheck check(std::string_view key, std::int64_t now) const;

  private:
    Secret secret_;
};

}  // namespace service_access
