// The search index file: its schema, building it from the data file, inspecting and comparing
// it, and keeping it in step inside the writes of the indexed-file service.
//
// Invariants kept here: the index holds one row per record of its data file, (position, order
// bytes, folded text), in the order of order bytes and position, and the number of those rows.
// The folded text is the words of the searched fields, each field folded by the layout's fold,
// joined by one blank: each word once, and none of more than one byte that a longer word holds. A
// query word holds no blank, so it matches inside one word of a field or nowhere, and the words
// left out would match nothing the others do not; an FTS5 trigram table over that text with two
// blanks after it (its content a view of the rows table) finds the rows that contain a word of
// three characters or more, and through its vocabulary those holding a rare shorter one; the words
// many records hold each come with the number of records holding it (common_words.h). Like a key
// file, the index carries its definition, the data file's identity and the change counter it
// reflects, and is only ever written aside and renamed into place when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/storage/data_file.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/member_file.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// The definition stored in the index: searched fields, order key and folding.
std::string search_definition(const FileLayout& layout);
// The folded text of a record image (searched fields folded, their words as above).
std::string folded_text(const FileLayout& layout, const unsigned char* record);
// The order bytes of a record image: its order key's bytes, blank components included, so a
// record with a blank order key sorts first.
std::string order_bytes(const FileLayout& layout, const unsigned char* record);

// Inspects the index attached as `schema` (as inspect_key_file does for a key file).
KeyFileState inspect_search_file(sqlite3* db, const std::string& schema, const FileLayout& layout,
                                 const DataMeta& meta, std::string& detail);

// Writes a complete index at `path` (replacing any file there) from the data file open on
// `data_db` (schema main; the caller holds a read transaction), stamped with `meta`, and syncs
// it. Records are read in position order, one at a time.
Status write_search_file(const std::filesystem::path& path, sqlite3* data_db,
                         const FileLayout& layout, const DataMeta& meta);

// Adds to `problems` each way the rows of the index attached as `schema` differ from what the
// data file implies (rows missing, extra or different).
void compare_search(sqlite3* db, const FileLayout& layout, const std::string& schema,
                    const std::string& file, std::vector<std::string>& problems);
// Adds to `problems` the trigram table of the index attached as `schema` not matching its rows
// (needs nothing of the data file, so it can run beside the comparison above).
void compare_trigrams(sqlite3* db, const std::string& schema, const std::string& file,
                      std::vector<std::string>& problems);

// Keeps the index attached as `schema` in step inside a write transaction of the data file.
class SearchWriter {
  public:
    SearchWriter() = default;
    SearchWriter(const SearchWriter&) = delete;
    SearchWriter& operator=(const SearchWriter&) = delete;
    // Prepares on first use; every call returns a failure status or ok.
    Status insert(sqlite3* db, const FileLayout& layout, const std::string& schema,
                  std::int32_t pos, const unsigned char* record);
    Status remove(sqlite3* db, const FileLayout& layout, const std::string& schema,
                  std::int32_t pos, const unsigned char* record);
    // Changes the row of `pos` from `old_record` to `record` (nothing when both agree);
    // `changed` says whether the index was written.
    Status replace(sqlite3* db, const FileLayout& layout, const std::string& schema,
                   std::int32_t pos, const unsigned char* old_record, const unsigned char* record,
                   bool& changed);
    void finalize();

  private:
    Status prepare(sqlite3* db, const std::string& schema);
    Status run(Stmt& st, sqlite3* db);
    Stmt ins_row_, del_row_, upd_key_, ins_fts_, del_fts_, count_, common_;
};

}  // namespace rt::isam
