#include "service/open_gate.h"

#include <sodium.h>

#include <stdexcept>

namespace service {

OpenGate::OpenGate(std::function<std::int64_t()> now) : now_(std::move(now)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    randombytes_buf(secret_.data(), secret_.size());
}

LoginResult OpenGate::login(std::string_view, std::string_view, std::string_view) {
    return LoginResult::Accepted;
}

// A key is the expiry time (8 bytes) and its HMAC-SHA-512-256, in hexadecimal.
std::string OpenGate::issue(std::string_view) {
    unsigned char body[8 + crypto_auth_BYTES];
    const std::uint64_t expiry = static_cast<std::uint64_t>(now_() + 3600);
    for (int i = 0; i < 8; ++i) body[i] = static_cast<unsigned char>(expiry >> (56 - 8 * i));
    crypto_auth(body + 8, body, 8, secret_.data());
    char hex[sizeof body * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, body, sizeof body);
    return hex;
}

KeyState OpenGate::check(std::string_view key) {
    unsigned char body[8 + crypto_auth_BYTES];
    std::size_t n = 0;
    if (key.size() != sizeof body * 2 ||
        sodium_hex2bin(body, sizeof body, key.data(), key.size(), nullptr, &n, nullptr) != 0 ||
        n != sizeof body || crypto_auth_verify(body + 8, body, 8, secret_.data()) != 0)
        return KeyState::Invalid;
    std::uint64_t expiry = 0;
    for (int i = 0; i < 8; ++i) expiry = expiry << 8 | body[i];
    return static_cast<std::int64_t>(expiry) <= now_() ? KeyState::Expired : KeyState::Valid;
}

}  // namespace service
