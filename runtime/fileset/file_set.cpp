// The names of a set's files.
#include "runtime/fileset/file_set.h"

#include <cstdio>
#include <string>

namespace rt {

namespace {

// The data file's name without its extension: "GRADIO".
std::string base_name(const FileLayout& layout) {
    std::string base = layout.dos_name;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

}  // namespace

std::filesystem::path data_file_path(const FileLayout& layout, const std::filesystem::path& dir) {
    return dir / layout.dos_name;
}

std::filesystem::path key_file_path(const FileLayout& layout, const std::filesystem::path& dir,
                                    int key) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".K%02d", key);
    return dir / (base_name(layout) + ext);
}

std::filesystem::path search_file_path(const FileLayout& layout, const std::filesystem::path& dir) {
    return dir / (base_name(layout) + ".S01");
}

std::vector<std::filesystem::path> member_file_paths(const FileLayout& layout,
                                                     const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (int k = 1; k <= static_cast<int>(layout.keys.size()); ++k)
        out.push_back(key_file_path(layout, dir, k));
    if (layout.search != nullptr) out.push_back(search_file_path(layout, dir));
    return out;
}

std::filesystem::path folder_of(const std::filesystem::path& dir) {
    return dir.empty() ? std::filesystem::path(".") : dir;
}

std::vector<std::filesystem::path> file_set(const FileLayout& layout,
                                            const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out{data_file_path(layout, dir)};
    for (std::filesystem::path& m : member_file_paths(layout, dir)) out.push_back(std::move(m));
    return out;
}

}  // namespace rt
