// The folding of the guide's text for the search.
#include "data/search_fold.h"

#include <array>

#include "runtime/core/cp850.h"

namespace {

// The plain capital of a character that folds, or 0.
char plain_capital(char32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    struct Group {
        char to;
        std::u32string_view from;
    };
    static const std::array<Group, 7> groups{{
        {'A', U"ÁÀÂÄÃÅáàâäãå"},
        {'E', U"ÉÈÊËéèêë"},
        {'I', U"ÍÌÎÏíìîï"},
        {'O', U"ÓÒÔÖÕóòôöõ"},
        {'U', U"ÚÙÛÜúùûü"},
        {'N', U"Ññ"},
        {'C', U"Çç"},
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
            if (char p = plain_capital(c); p != 0)
                t[b] = std::string(1, p);
            else
                rt::append_utf8(t[b], c);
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
