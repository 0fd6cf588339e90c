// The application's description of one indexed file: its DOS name, record layout and keys.
//
// A record is a plain byte image (the shared record buffer); fields are described by offset and
// size so the service can move them between the buffer and typed storage columns.
#pragma once

#include <cstddef>
#include <string>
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

struct FileLayout {
    std::string dos_name;  // "GRADIO.DAT"; key files are "GRADIO.K01" ... in key order
    std::size_t record_size;
    std::vector<FieldDesc> fields;
    std::vector<KeyDesc> keys;
};

}  // namespace rt
