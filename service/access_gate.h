// What the protocols ask of access control: who may log in, and the session keys they hand out
// and take back.
#pragma once

#include <string>
#include <string_view>

namespace service {

enum class LoginResult { Accepted, Refused };
enum class KeyState { Valid, Expired, Invalid };

class AccessGate {
  public:
    virtual ~AccessGate() = default;
    // A login from `client` (its address); refused ones slow down that address's next attempts.
    virtual LoginResult login(std::string_view user, std::string_view password,
                              std::string_view client) = 0;
    // A session key for `user`, valid for an hour.
    virtual std::string issue(std::string_view user) = 0;
    virtual KeyState check(std::string_view key) = 0;
    // False where every login is taken (a loopback address without users file).
    virtual bool checks_logins() const = 0;
};

}  // namespace service
