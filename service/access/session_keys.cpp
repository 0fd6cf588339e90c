#include "service/access/session_keys.h"

#include <sys/stat.h>

#include <stdexcept>
#include <vector>

#include "service/access/secret_file.h"

namespace service_access {

namespace {

// A key is, before its text form: the format byte, the end (8 bytes, big-endian), the user's
// name, and the HMAC of all that.
constexpr unsigned char kFormat = 1;
constexpr std::size_t kHead = 1 + 8;
constexpr std::size_t kTag = crypto_auth_BYTES;
constexpr std::size_t kMaxKeyText = 512;  // far beyond a key for any name a user may have
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

void start_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::optional<SessionKeys> SessionKeys::open(const std::filesystem::path& path,
                                             std::string& error) {
    start_sodium();
    const std::string shown = path.string();
    SecretFile file = read_secret_file(path);
    if (file.missing) {
        Secret secret;
        randombytes_buf(secret.data(), secret.size());
        const std::string problem = write_secret_file(
            path, std::string_view(reinterpret_cast<const char*>(secret.data()), secret.size()),
            Put::OnlyIfAbsent);
        sodium_memzero(secret.data(), secret.size());
        if (!problem.empty() && problem != "exists") {
            error = shown + ": cannot make the key file: " + problem;
            return std::nullopt;
        }
        file = read_secret_file(path);
    }
    if (!file.error.empty()) {
        error = shown + ": " + file.error;
        return std::nullopt;
    }
    if (file.mode & (S_IRWXG | S_IRWXO)) {
        error = shown + ": others than its owner may use the key (chmod 600 " + shown + ")";
        return std::nullopt;
    }
    Secret secret;
    if (file.bytes.size() != secret.size()) {
        error = shown + ": holds " + std::to_string(file.bytes.size()) + " bytes, a key file " +
                std::to_string(secret.size());
        return std::nullopt;
    }
    std::copy(file.bytes.begin(), file.bytes.end(), secret.begin());
    sodium_memzero(file.bytes.data(), file.bytes.size());
    SessionKeys keys(secret);
    sodium_memzero(secret.data(), secret.size());
    return keys;
}

std::string SessionKeys::issue(std::string_view user, std::int64_t now) const {
    start_sodium();
    std::vector<unsigned char> raw;
    raw.reserve(kHead + user.size() + kTag);
    raw.push_back(kFormat);
    const auto end = static_cast<std::uint64_t>(now + kSessionSeconds);
    for (int shift = 56; shift >= 0; shift -= 8)
        raw.push_back(static_cast<unsigned char>(end >> shift));
    raw.insert(raw.end(), user.begin(), user.end());
    unsigned char tag[kTag];
    crypto_auth(tag, raw.data(), raw.size(), secret_.data());
    raw.insert(raw.end(), tag, tag + kTag);
    std::string text(sodium_base64_encoded_len(raw.size(), kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(), kVariant);
    text.resize(text.size() - 1);  // the encoder's closing NUL
    return text;
}

SessionCheck SessionKeys::check(std::string_view key, std::int64_t now) const {
    start_sodium();
    SessionCheck result;
    if (key.empty() || key.size() > kMaxKeyText) return result;
    std::vector<unsigned char> raw(key.size());
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(raw.data(), raw.size(), key.data(), key.size(), nullptr, &size, &end,
                          kVariant) != 0 ||
        end != key.data() + key.size() || size < kHead + kTag || raw[0] != kFormat)
        return result;
    const std::size_t signed_size = size - kTag;
    if (crypto_auth_verify(raw.data() + signed_size, raw.data(), signed_size, secret_.data()) != 0)
        return result;
    std::uint64_t expiry = 0;
    for (std::size_t i = 1; i < kHead; ++i) expiry = expiry << 8 | raw[i];
    if (now >= static_cast<std::int64_t>(expiry)) {
        result.outcome = SessionCheck::Expired;
        return result;
    }
    result.outcome = SessionCheck::Valid;
    result.user.assign(reinterpret_cast<const char*>(raw.data()) + kHead, signed_size - kHead);
    return result;
}

}  // namespace service_access
