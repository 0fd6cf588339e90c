// The files of one data file's set in a folder, by name.
//
// A set is the data file ("GRADIO.DAT") and its members, the files built from it: each key file
// in key order ("GRADIO.K01" ...), then the search index ("GRADIO.S01") when the layout has one.
// Whatever is done to "the key files" (attach, build, stage, install, check, remove) is done to
// every member; whatever handles a set as a whole (installs, recovery of leftovers) takes the
// list from file_set().
#pragma once

#include <filesystem>
#include <vector>

#include "runtime/storage/layout.h"

namespace rt {

// Paths of the data file and of key file `key` (1-based) in `dir`: "GRADIO.DAT", "GRADIO.K01".
std::filesystem::path data_file_path(const FileLayout& layout, const std::filesystem::path& dir);
std::filesystem::path key_file_path(const FileLayout& layout, const std::filesystem::path& dir,
                                    int key);
// Path of the search index ("GRADIO.S01"); meaningful only when the layout has a search.
std::filesystem::path search_file_path(const FileLayout& layout, const std::filesystem::path& dir);
// Every member: the key files in key order, then the search index when the layout has one.
std::vector<std::filesystem::path> member_file_paths(const FileLayout& layout,
                                                     const std::filesystem::path& dir);
// The folder `dir` names: "." for the empty path (the current folder).
std::filesystem::path folder_of(const std::filesystem::path& dir);
// Every file of the set: the data file first, then member_file_paths().
std::vector<std::filesystem::path> file_set(const FileLayout& layout,
                                            const std::filesystem::path& dir);

}  // namespace rt
