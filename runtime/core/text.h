// Fixed-width texts of code page 850 bytes, blank-padded on the right.
//
// Invariants: a Text<N> always holds exactly N bytes; assignment truncates or pads with blanks;
// comparison treats the shorter operand as blank-padded, so an all-blank text equals "".
// Bytes are code page 850; conversion to and from Unicode lives in cp850.h.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

// Compares two byte strings as if the shorter were padded with blanks.
std::strong_ordering compare_padded(std::string_view a, std::string_view b);

// The text without trailing blanks.
std::string_view trim_right(std::string_view s);
// The text without leading and trailing blanks.
std::string_view trim(std::string_view s);
// `s` without leading and trailing blanks, centred in `width` bytes (extra blank on the right).
std::string centre(std::string_view s, std::size_t width);
// Bytes [start, start+len) of s (1-based start, as the screens count); clipped to the text.
std::string substring(std::string_view s, std::size_t start, std::size_t len);
// `s` cut or blank-padded to exactly `width` bytes.
std::string fit(std::string_view s, std::size_t width);
// One character from its code (0-255).
inline std::string chr(int code) {
    return std::string(1, static_cast<char>(code & 0xFF));
}

template <std::size_t N>
struct Text {
    static constexpr std::size_t size = N;
    std::array<char, N> bytes;

    Text() { bytes.fill(' '); }
    Text(std::string_view s) { assign(s); }  // NOLINT: texts convert like the system's strings
    Text(const char* s) { assign(s); }       // NOLINT

    void assign(std::string_view s) {
        // A plain loop rather than memcpy: GCC 12 at -O2 misreads memcpy from a temporary
        // string's inline buffer as out of bounds (-Warray-bounds) once this is inlined.
        const std::size_t n = std::min(s.size(), N);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = s[i];
        std::fill(bytes.begin() + n, bytes.end(), ' ');
    }
    template <std::size_t M>
    Text& operator=(const Text<M>& o) {
        assign(o.view());
        return *this;
    }
    Text& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    Text& operator=(const char* s) {
        assign(s);
        return *this;
    }

    std::string_view view() const { return {bytes.data(), N}; }
    std::string str() const { return std::string(bytes.data(), N); }
    // The text without trailing blanks.
    std::string trimmed() const { return std::string(trim_right(view())); }
    bool blank() const { return trim_right(view()).empty(); }
    void fill(char c) { bytes.fill(c); }
    char& operator[](std::size_t i) { return bytes[i]; }
    char operator[](std::size_t i) const { return bytes[i]; }

    friend bool operator==(const Text& a, std::string_view b) {
        return compare_padded(a.view(), b) == 0;
    }
    template <std::size_t M>
    friend bool operator==(const Text& a, const Text<M>& b) {
        return compare_padded(a.view(), b.view()) == 0;
    }
    template <std::size_t M>
    friend std::strong_ordering operator<=>(const Text& a, const Text<M>& b) {
        return compare_padded(a.view(), b.view());
    }
    friend std::strong_ordering operator<=>(const Text& a, std::string_view b) {
        return compare_padded(a.view(), b);
    }
};

// Little-endian signed integers as stored in records; alignment 1 so records have no padding.
template <typename T>
struct LittleEndian {
    std::array<unsigned char, sizeof(T)> b{};
    LittleEndian() = default;
    LittleEndian(T v) { set(v); }  // NOLINT
    void set(T v) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    }
    T get() const {
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(b[i]) << (8 * i);
        return static_cast<T>(u);
    }
    operator T() const { return get(); }  // NOLINT
    LittleEndian& operator=(T v) {
        set(v);
        return *this;
    }
};
using Int16 = LittleEndian<std::int16_t>;
using Int32 = LittleEndian<std::int32_t>;
using Date = Int32;  // day number: days since 28 December 1800; 0 = no date

static_assert(sizeof(Text<7>) == 7 && alignof(Text<7>) == 1);
static_assert(sizeof(Int16) == 2 && sizeof(Int32) == 4 && alignof(Int32) == 1);

}  // namespace rt
