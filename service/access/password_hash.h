// Passwords kept as memory-hard hashes (argon2id through libsodium, its interactive limits), in
// the self-describing text form "$argon2id$v=19$m=...,t=...,p=...$salt$hash".
#pragma once

#include <string>
#include <string_view>

namespace service_access {

// The hash text of `password`, with a fresh random salt. Throws std::runtime_error when libsodium
// cannot start or has not the memory the hash needs.
std::string hash_password(std::string_view password);

// Whether `hash` is a hash text that hash_password() makes (argon2id); says nothing of the
// password.
bool is_password_hash(std::string_view hash);

// Whether `password` is the one `hash` was made of; false for anything that is no hash text.
bool verify_password(std::string_view hash, std::string_view password);

}  // namespace service_access
