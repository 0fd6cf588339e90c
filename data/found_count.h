// How a search says how many operators it found.
#pragma once

#include <cstdint>
#include <string>

// "1.234.567" for 1234567: the digits in groups of three, joined by '.'.
std::string grouped_number(std::int64_t n);

// "NINGUNO" for none, "1 ENCONTRADO" for one, "1.234 ENCONTRADOS" for more.
std::string found_count_text(std::int64_t n);
