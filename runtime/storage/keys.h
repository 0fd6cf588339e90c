// Key bytes and the definitions the files carry. Internal to the storage rooms.
//
// Key order: a key's bytes are its components' bytes one after the other, texts with a-z
// upper-cased, numbers big-endian with the sign bit flipped (so byte order is numeric order),
// compared byte by byte; equal keys follow in record-position order. A record whose components
// are all blank (texts all blanks, numbers 0) has no entry in that key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/storage/layout.h"

namespace rt::isam {

std::size_t key_length(const FileLayout& layout, int key);
// The key bytes of key `key` (1-based) of a record image. Returns false when every component is
// blank.
bool key_bytes(const FileLayout& layout, int key, const unsigned char* record, std::string& out);
// Key bytes in words, for messages: texts trimmed, numbers in decimal, joined by "/".
std::string describe_key(const FileLayout& layout, int key, std::string_view bytes);
// The definition stored in a key file: name, uniqueness, each component's type, offset, size.
std::string key_definition(const FileLayout& layout, int key);
// The signature stored in a data file: record size and every field's name, type, offset, size.
std::string layout_signature(const FileLayout& layout);

}  // namespace rt::isam
