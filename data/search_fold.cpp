// The folding of the guide's text for the search.
#include "data/search_fold.h"

#include <array>

#include "runtime/core/cp850.h"

namespace {

// The capital a character folds to, or 0 when it stays as it is.
char32_t capital(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    struct Group {
        char32_t to;
        std::u32string_view from;
    };
    // The accented letters become their plain capitals; the letters without a plain form
    // become their own capitals (dotless i has the capital I).
    static const std::array<Group, 12> groups{{
        {U'A', U"ÁÀÂÄÃÅáàâäãå"},
        {U'E', U"ÉÈÊËéèêë"},
        {U'I', U"ÍÌÎÏíìîïı"},
        {U'O', U"ÓÒÔÖÕóòôöõ"},
        {U'U', U"ÚÙÛÜúùûü"},
        {U'Y', U"Ýýÿ"},
        {U'N', U"Ññ"},
        {U'C', U"Çç"},
        {U'Æ', U"æ"},
        {U'Ø', U"ø"},
        {U'Ð', U"ð"},
        {U'Þ', U"þ"},
    }};
    for (const Group& g : groups)
        if (g.from.find(c) != std::u32string_view::npos) return g.to;
    return 0;
}

// The folded UTF-8 of every code page 850 byte, made once.
const std::array<std::string, 256>& folded_bytes() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char32_t c = rt::cp850_to_unicode(static_cast<unsigned char>(b));
            const char32_t to = capital(c);
            rt::append_utf8(t[b], to != 0 ? to : c);
        }
        return t;
    }();
    return table;
}

}  // namespace

std::string fold_search_text(std::string_view cp850) {
    const auto& table = folded_bytes();
    std::string out;
    out.reserve(cp850.size());
    for (unsigned char b : cp850) out += table[b];
    return out;
}
