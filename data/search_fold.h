// How the guide's text is folded for the search: case and accents do not count.
#pragma once

#include <string>
#include <string_view>

// Folds code page 850 text into the UTF-8 that the search index stores and matches: a-z, the
// accented vowels and Y, Ñ/ñ, Ç/ç and Ü/ü become their plain capitals (ÁLVAREZ and alvarez both
// give ALVAREZ, NÚÑEZ and ñuñez both NUNEZ), dotless ı becomes I, and the other letters with
// both cases become their capitals (æ Æ, ø Ø, ð Ð, þ Þ); every other character stays as it is.
// Each character is folded on its own.
std::string fold_search_text(std::string_view cp850);
