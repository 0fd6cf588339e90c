#include "service/access/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace service_access {

namespace {

void start_sodium() {
    // sodium_init is safe to call from any thread and again; 1 means "already started".
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string hash_password(std::string_view password) {
    start_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash the password");
    return out;
}

bool is_password_hash(std::string_view hash) {
    start_sodium();
    if (hash.size() >= crypto_pwhash_STRBYTES ||
        !hash.starts_with(crypto_pwhash_argon2id_STRPREFIX))
        return false;
    // The hash itself, after the last '$': 32 bytes in base64 without padding, as made here.
    if (hash.size() - hash.rfind('$') - 1 != 43) return false;
    const std::string text(hash);
    // -1: not a hash text of the algorithm; 0 or 1 whether its limits are today's or not.
    return crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) >= 0;
}

bool verify_password(std::string_view hash, std::string_view password) {
    start_sodium();
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string text(hash);
    return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

}  // namespace service_access
