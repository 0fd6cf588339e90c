#include "tools/source_text.h"

#include <array>

#include "runtime/core/cp850.h"

namespace tools {
namespace {

// Windows-1252's characters for 80-9F (0: undefined there).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<Encoding> parse_encoding(std::string_view name) {
    const std::string n = lower(name);
    if (n == "utf-8" || n == "utf8") return Encoding::Utf8;
    if (n == "windows-1252" || n == "cp1252") return Encoding::Windows1252;
    if (n == "latin-1" || n == "latin1" || n == "iso-8859-1") return Encoding::Latin1;
    return std::nullopt;
}

std::string to_utf8(Encoding encoding, std::string_view text) {
    if (encoding == Encoding::Utf8) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        char32_t c = b;
        if (encoding == Encoding::Windows1252 && b < 0xA0 && kHigh[b - 0x80] != 0)
            c = kHigh[b - 0x80];
        rt::append_utf8(out, c);
    }
    return out;
}

bool reads_as_windows1252(std::string_view bytes) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F) return false;
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] == 0) return false;
    }
    return true;
}

char detect_delimiter(std::string_view text) {
    std::size_t comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (semicolon > comma && semicolon >= tab) return ';';
    if (tab > comma && tab > semicolon) return '\t';
    return ',';
}

std::optional<char> parse_delimiter(std::string_view option) {
    if (option == "tab" || option == "\\t" || option == "\t") return '\t';
    if (option.size() != 1 || option[0] == '"' || option[0] == '\n' || option[0] == '\r')
        return std::nullopt;
    return option[0];
}

}  // namespace tools
