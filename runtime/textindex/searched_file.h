// What the search engine needs of the file whose index it searches.
//
// The indexed-file service implements it: a read of the index runs inside the file's own read
// transaction (with the same check for replaced files as its other reads), and the outcome
// becomes the file's error, so callers of the engine read failures where they read the file's.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"

namespace rt {

class SearchedFile {
  public:
    // The file's layout; its search describes the index.
    virtual const FileLayout& layout() const = 0;
    // Runs `read` with the connection and the schema the index is attached as, when the file is
    // open with a usable index; returns the outcome, which is the file's error afterwards.
    virtual Status search_read(
        const std::function<Status(sqlite3* db, const std::string& schema)>& read) = 0;

  protected:
    ~SearchedFile() = default;
};

}  // namespace rt
