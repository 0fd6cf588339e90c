// Files noted at opening, compared with what their paths name now.
#include "runtime/fileset/opened_files.h"

#include <sys/stat.h>

#include "runtime/fileset/file_set.h"

namespace rt {

FileId file_id(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

void OpenedFiles::note(const FileLayout& layout, const std::filesystem::path& dir) {
    paths_ = file_set(layout, dir);
    ids_.clear();
    for (const auto& p : paths_) ids_.push_back(file_id(p));
}

bool OpenedFiles::moved(bool all_members, int member) const {
    if (ids_.empty()) return false;
    if (data_moved()) return true;
    for (int m = 1; m < static_cast<int>(ids_.size()); ++m)
        if ((all_members || m == member) && file_id(paths_[m]) != ids_[m]) return true;
    return false;
}

bool OpenedFiles::data_moved() const {
    return !ids_.empty() && file_id(paths_[0]) != ids_[0];
}

bool OpenedFiles::data_gone() const {
    return !ids_.empty() && file_id(paths_[0]) == FileId{};
}

}  // namespace rt
