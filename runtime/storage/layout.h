// The application's description of one indexed file: its DOS name, record layout and keys.
//
// A record is a plain byte image (the shared record buffer); fields are described by offset and
// size so the service can move them between the buffer and typed storage columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum class FieldType { Text, Int16, Int32, Date };

struct FieldDesc {
    std::string name;  // storage column name: the field name without its prefix ("SENAL")
    FieldType type;
    std::size_t offset;
    std::size_t size;  // bytes in the record (Text: its width; Int16: 2; Int32/Date: 4)
};

struct KeyDesc {
    std::string name;             // "KEY_SENAL"
    std::vector<int> components;  // indices into FileLayout::fields, in key order
    bool unique;                  // refuses a second record with the same (non-blank) value
};

// A text search over some fields of every record, kept in a file of its own beside the key files
// ("GRADIO.S01") and written with them. Each field's text is folded by `fold` when stored, and
// the words of a query are folded the same way, so what folding makes equal matches.
struct SearchDesc {
    std::vector<int> fields;  // indices into FileLayout::fields (text fields), searched
    int order_key = 1;        // results follow this key's bytes, then record position
    // Folds one field's code page 850 text into the UTF-8 that is stored and matched.
    std::string (*fold)(std::string_view cp850) = nullptr;
    // Names the folding in the file's definition: an index folded otherwise is rebuilt.
    std::string fold_name;
    // The names of the foldings earlier versions used: an index folded so is out of date, and
    // rebuilt as a stale one is (an index folded any other way is refused).
    std::vector<std::string> former_fold_names = {};
};

struct FileLayout {
    std::string dos_name;  // "GRADIO.DAT"; key files are "GRADIO.K01" ... in key order
    std::size_t record_size;
    std::vector<FieldDesc> fields;
    std::vector<KeyDesc> keys;
    // When set, the search index is one more member of the file's set (see file_set.h).
    const SearchDesc* search = nullptr;
};

}  // namespace rt
