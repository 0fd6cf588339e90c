// Which files a set's paths named when they were opened, to notice one replaced meanwhile.
//
// Another program may replace a file of the set under a running one (a rebuild, an import, a
// copy moved into place): the path then names another file (device and inode) than the one
// open. Noting the files right after opening them, under the folder's change lock, and
// comparing before each operation is how the service notices, without reading a byte.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "runtime/storage/layout.h"

namespace rt {

// Which file a path names: device and inode; all 0 when there is none.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
FileId file_id(const std::filesystem::path& p);

class OpenedFiles {
  public:
    // Notes which files the set's paths name now (file_set(): [0] the data file, [m] member m).
    void note(const FileLayout& layout, const std::filesystem::path& dir);
    // Nothing noted (the files are closed).
    void clear() { ids_.clear(); }
    // Whether the data file, or a member (every one, or only member `member`), is no longer the
    // file its path names. False when nothing is noted.
    bool moved(bool all_members, int member) const;
    // Whether the data file itself was replaced, and whether it is gone from its path.
    bool data_moved() const;
    bool data_gone() const;

  private:
    std::vector<std::filesystem::path> paths_;
    std::vector<FileId> ids_;  // as noted, one per path; empty when nothing is noted
};

}  // namespace rt
