// A chunk's rows: loaded by load_columns, handed out field by field.
#include "runtime/bulk/chunk_rows.h"

#include <cstring>

#include "runtime/bulk/column_loading.h"

namespace rt::isam {

std::string entry_join_sql(const FileLayout& layout, const std::vector<int>& fields,
                           const std::string& entries) {
    std::string sql = "SELECT e.k, r.pos";
    for (int f : fields) sql += ", r." + sql_ident(layout.fields[static_cast<std::size_t>(f)].name);
    return sql + " FROM " + entries + " e LEFT JOIN main.records r ON r.pos = e.pos WHERE ";
}

ChunkRows::ChunkRows(const FileLayout& layout, const std::vector<int>& fields, std::size_t rows)
    : layout_(&layout), fields_(&fields), rows_(rows * layout.record_size), pos_(rows) {}

void ChunkRows::add(const Stmt& st, std::int32_t pos) {
    if (count_ == pos_.size()) {
        // A chunk bounded by entries rather than a count may meet records added meanwhile.
        pos_.resize(pos_.size() * 2 + 1);
        rows_.resize(pos_.size() * layout_->record_size);
    }
    load_columns(*layout_, *fields_, st, 2, rows_.data() + count_ * layout_->record_size, scratch_);
    pos_[count_++] = pos;
}

void ChunkRows::take(unsigned char* record, std::int32_t& pos) {
    const unsigned char* row = rows_.data() + head_ * layout_->record_size;
    for (int f : *fields_) {
        const FieldDesc& d = layout_->fields[static_cast<std::size_t>(f)];
        std::memcpy(record + d.offset, row + d.offset, d.size);
    }
    pos = pos_[head_++];
}

}  // namespace rt::isam
