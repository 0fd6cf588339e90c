// The text of other people's files: the delimiter their header line uses, and their encoding
// (UTF-8, Windows-1252 or Latin-1) turned into the UTF-8 the record fields are stored from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tools {

enum class Encoding { Utf8, Windows1252, Latin1 };

// "utf-8", "windows-1252", "latin-1" (case aside; "cp1252", "iso-8859-1" too); nullopt for any
// other name.
std::optional<Encoding> parse_encoding(std::string_view name);

// The bytes of `text` in `encoding` as UTF-8. UTF-8 is given back as it is (its faults are found
// where it is stored); a byte Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) becomes the C1
// control character of the same number, which no text may hold.
std::string to_utf8(Encoding encoding, std::string_view text);

// Whether bytes that are not valid UTF-8 read as Windows-1252 text (no undefined byte and no
// control character there): a file from a Windows program, read without --encoding.
bool reads_as_windows1252(std::string_view bytes);

// The delimiter of a file from its header line: the one of ',' ';' and TAB that it holds most
// often outside quotes (',' when none or a tie with ','). `text` is the header line (what
// follows its line end is not looked at).
char detect_delimiter(std::string_view text);

// The delimiter an option gives: one character, or "tab" / "\t"; nullopt otherwise.
std::optional<char> parse_delimiter(std::string_view option);

}  // namespace tools
