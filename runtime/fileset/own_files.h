// Every file a data folder keeps for its sets, by name, and the test that a path is one of them.
//
// Besides each set's files (file_set.h) a folder holds, for good or for a while: the two lock
// files (folder_lock.h), the install record GUIARADIO.INS and its temporaries (install.h), each
// file's rollback journal ("GRADIO.DAT-journal"), each data file's multi-file journals
// ("GRADIO.DAT-mj0123ABCD"), and what builders leave beside a file while they work (staged and
// temporary names, with their journals). A set file that is a symbolic link has these beside the
// file it points to as well. No output may be written onto any of them: a lock file written over
// stops locking, a journal written into is played into its file or unlinked under the writer.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "runtime/storage/layout.h"

namespace rt {

// The rollback journal of the database file `file`: "<file>-journal".
std::filesystem::path journal_path(const std::filesystem::path& file);
// Whether `name` (no folder) is the rollback journal of the file named `file`.
bool is_journal_name(std::string_view name, std::string_view file);
// Whether `name` is one that builders leave beside the file named `file` while they work: staged
// under one of the stage suffixes, a temporary of a file or record being built, or the journal
// of either (never the file's own journal).
bool is_leftover_name(std::string_view name, std::string_view file);
// Whether `name` is a multi-file journal of the data file named `data_file`.
bool is_super_journal_name(std::string_view name, std::string_view data_file);

// The name of the folder's own file (any of the above, for the sets of `layouts` in `dir`) that
// `target` is or that writing `target` would make: by its name where the write would land (after
// following links), or by identity for an existing file (any spelling, link or hard link).
// Empty when it is none of them. Only looks (stat and a read of the folders): opens nothing, so
// the locks held on the files stay.
std::string own_file_at(const std::filesystem::path& dir,
                        std::span<const FileLayout* const> layouts,
                        const std::filesystem::path& target);

}  // namespace rt
