#include "data/found_count.h"

std::string grouped_number(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

std::string found_count_text(std::int64_t n) {
    return n == 0 ? "NINGUNO" : grouped_number(n) + (n == 1 ? " ENCONTRADO" : " ENCONTRADOS");
}
