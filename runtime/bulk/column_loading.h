// A statement's columns into a record image, by the short way for the common characters.
// Internal to the storage rooms.
#pragma once

#include <string>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// The fields numbered in `fields` (indices into the layout's fields) from the columns of `st`
// from `first_col` on, one column a field, into `record`; the same bytes load_text_field() and
// load_int_field() give. `scratch` is a conversion buffer kept between calls.
void load_columns(const FileLayout& layout, const std::vector<int>& fields, const Stmt& st,
                  int first_col, unsigned char* record, std::string& scratch);

}  // namespace rt::isam
