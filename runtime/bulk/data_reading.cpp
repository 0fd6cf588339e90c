// Opening a data file for a whole-file pass.
#include "runtime/bulk/data_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include "runtime/fileset/file_set.h"

namespace rt::isam {

namespace fs = std::filesystem;

bool file_exists(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

Status open_for_reading(Db& db, const FileLayout& layout, const fs::path& dir, DataMeta& meta,
                        bool* read_only) {
    fs::path p = data_file_path(layout, dir);
    if (!file_exists(p)) return make_status(err::kFileNotFound, p.string());
    fs::path folder = dir.empty() ? fs::path(".") : dir;
    bool ro = ::access(p.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0;
    if (read_only != nullptr) *read_only = ro;
    return open_data_file(db, layout, p, ro, meta);
}

}  // namespace rt::isam
