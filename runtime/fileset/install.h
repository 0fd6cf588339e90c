// Installing several new files as one step, and the recovery of an install or a rebuild that was
// cut short.
//
// An install puts files built aside ("staged") in place of their targets. Whenever the process
// dies, the folder then holds either every old file or every new one:
//   1. every staged file is complete and synced, and the targets' hot journals are rolled back
//      by SQLite (the old files stay sound if the install never happens);
//   2. the install record GUIARADIO.INS, naming each staged file and its target, is written
//      aside, synced and renamed into place: from here on the install has happened;
//   3. each staged file is renamed over its target, the target's old journal removed first (it
//      belongs to the replaced file and would be played into its successor);
//   4. the record is removed.
// Whoever opens the folder next and finds a record completes steps 3 and 4 (a rename already
// done shows as a staged file that is gone). Staged files without a record are an install that
// never happened and are removed, as are the temporaries of a rebuild cut short, SQLite's
// multi-file journals once no journal of the files needs them, and the journals SQLite ignores
// (empty or zero-headed: a write killed before its journal's header was written) once no writer
// holds their file.
//
// A target that is a symbolic link keeps its link: the file it points to is replaced, and the
// staged file is built beside that file so that the rename stays within one file system.
//
// Installs and recoveries change files: the caller of install_files() and
// recover_folder_locked() holds the folder's change lock exclusive (folder_lock.h);
// recover_folder() takes it itself when there is work.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"

namespace rt {

// The install record of the folder `dir`.
std::filesystem::path install_record_path(const std::filesystem::path& dir);

// The file that replacing `path` must write: the final target when `path` is a symbolic link
// (so the link stays), otherwise `path` itself.
std::filesystem::path replace_target(const std::filesystem::path& path);
// Where the new version of `target` is built aside: replace_target(target) followed by `suffix`.
std::filesystem::path staged_path(const std::filesystem::path& target, std::string_view suffix);

// Renames the complete file `built` over `target`, removing the target's journal first: that
// journal belongs to the file being replaced and would otherwise be played into its successor.
Status replace_file(const std::filesystem::path& built, const std::filesystem::path& target);

// The suffixes under which new files are staged (import, demo, create), so that leftovers of an
// install that never happened are known for what they are.
inline constexpr std::string_view kImportStage = ".importing";
inline constexpr std::string_view kDemoStage = ".demo";
inline constexpr std::string_view kCreateStage = ".creating";

struct StagedFile {
    std::filesystem::path staged;  // complete and synced
    std::filesystem::path target;  // as replace_target() gives it
};

// Puts every staged file in place of its target as one step (see above). Fails without changing
// anything until the record is in place; a failure after that (a rename refused) leaves the
// record, so that the next recovery completes the install.
Status install_files(const std::filesystem::path& dir, const std::vector<StagedFile>& files);

// Completes an install left unfinished in `dir`, removes staged files and temporaries that no
// record names, SQLite's multi-file journals that no journal needs, and the journals SQLite
// ignores, for the files of every layout in `layouts`. Hot journals are left for SQLite to roll
// back, never removed.
Status recover_folder_locked(const std::filesystem::path& dir,
                             std::span<const FileLayout* const> layouts);
// Whether recover_folder_locked() would find anything to do (stat and one read of the folder).
bool needs_recovery(const std::filesystem::path& dir, std::span<const FileLayout* const> layouts);
// recover_folder_locked() under the change lock, taken (waiting) only when there is work.
Status recover_folder(const std::filesystem::path& dir, std::span<const FileLayout* const> layouts);

// For tests of the install at every step: called before each step with its name
// ("staged synced", "record written", "renamed <file>", "record removed"); a false return makes
// that step fail with an I/O error. Empty (the default) in normal use.
using InstallFault = std::function<bool(std::string_view step)>;
void set_install_fault(InstallFault fault);

}  // namespace rt
