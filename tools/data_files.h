// The three data files as the tool handles them, and the wording of storage failures.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "data/records.h"
#include "runtime/bulk/bulk.h"
#include "runtime/fileset/folder_lock.h"

namespace tools {

// "GRADIO.DAT: CREATES DUPLICATE KEY (detail)". A file built aside under a temporary name shows
// as the file it becomes: the user never sees a temporary name.
std::string describe(const rt::FileLayout& layout, const rt::Status& s);

// The start of every command on the folder `dir`: finishes or undoes an install cut short there
// and removes what builders killed midway left behind (see runtime/isam/install.h). False, with
// the reason reported, when that fails: the files must then not be used.
bool recover(std::string_view cmd, const std::filesystem::path& dir);

// Says "folder 'D' does not exist" or "'D' is not a folder" when `dir` is no folder; true when it
// is one.
bool existing_folder(std::string_view cmd, const std::filesystem::path& dir);

// What a command reads in its folder: the guide (GRADIO.DAT), or any of the three data files.
enum class Needs { Guide, AnyDataFile };
// The start of every command that reads the data files in `dir`: the folder must be one
// (existing_folder()), an install cut short there is finished (recover()), and it must then
// hold what `needs` says. Otherwise one line says what is wrong with the folder ("no guide in
// folder 'D': GRADIO.DAT missing" for a folder without the files) and the answer is false.
bool guide_folder(std::string_view cmd, const std::filesystem::path& dir, Needs needs);

// Why `words` words cannot be searched for ("no word to find", or more than the search looks for
// at once); empty when they can.
std::string search_words_problem(std::size_t words);

// Reports "refused: 'T' is GRADIO.DAT, a file of the guide" and returns true when `target` is one
// of the files of the guide's folder `dir` (rt::own_file_at: a data, key or index file, a
// journal, a lock file, the install record, ...) by any spelling, link or hard link. Output the
// tool is told to write must never go there: it would overwrite the guide it reads, or the
// files that keep it sound.
bool refuse_guide_file(std::string_view cmd, const std::filesystem::path& dir,
                       const std::string& target);

// Says so when the data file of `layout` is in `dir` already; true then (kept unless --replace).
bool report_existing(std::string_view cmd, const rt::FileLayout& layout,
                     const std::filesystem::path& dir);

// The start of every command that rebuilds or replaces files in `dir`: takes the folder's change
// lock into `lock` (waiting, with a message, while another program rebuilds or installs files
// there) and, unless `force`, refuses while a program has the folder's files open. False, with
// the reason reported, when the command must not go on.
bool lock_for_change(std::string_view cmd, const std::filesystem::path& dir, bool force,
                     rt::FolderLock& lock);

// Data files built aside under a suffix of their own and put in place only once all are built.
struct Staging {
    std::string_view cmd;
    std::filesystem::path dir;
    std::string suffix;

    rt::CreateOptions options() const {
        rt::CreateOptions o;
        o.stage_suffix = suffix;
        o.replace = true;
        return o;
    }
    // Reports why `failed` could not be built, removes the staged files of `built` and says that
    // nothing was written. Returns kExitDataProblem.
    int abandon(const rt::FileLayout& failed, const rt::Status& s,
                std::span<const rt::FileLayout* const> built) const;
    // Puts the staged files of every layout in place, all as one step; reports a failure and
    // returns false.
    bool install(std::span<const rt::FileLayout* const> layouts) const;
};

}  // namespace tools
