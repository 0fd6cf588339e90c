#include "tools/data_files.h"

#include <regex>

#include "runtime/core/visible.h"
#include "runtime/fileset/install.h"
#include "runtime/fileset/own_files.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/textindex/text_search.h"
#include "tools/options.h"

namespace tools {
namespace {

// "GRADIO.K01.4711-0123abcd00.tmp" -> "GRADIO.K01": the tail a temporary name carries.
std::string without_temp_tails(const std::string& text) {
    // Takes exactly ten lowercase hex digits after the dash, so an ordinary name with dots and
    // numbers in it is left alone. Static, so the pattern is compiled only once.
    static const std::regex tail(R"(\.[0-9]+-[0-9a-f]{10}\.tmp)");
    return std::regex_replace(text, tail, "");
}

// The status with the staging suffix taken out of its texts: a message names the file the user
// asked for, never the temporary name it is built under.
rt::Status unstaged(rt::Status s, const std::string& suffix) {
    for (std::string* t : {&s.text, &s.detail}) {
        // An empty suffix would be found at once and erase nothing, for ever; the test on it ends
        // the loop. Otherwise each search resumes where the last cut was made.
        for (auto at = t->find(suffix); !suffix.empty() && at != std::string::npos;
             at = t->find(suffix, at))
            t->erase(at, suffix.size());
    }
    return s;
}

// The folder as messages name it.
std::string folder_name(const std::filesystem::path& dir) {
    return dir.empty() ? std::string(".") : dir.string();
}

}  // namespace

std::string describe(const rt::FileLayout& layout, const rt::Status& s) {
    std::string m = layout.dos_name + ": " + without_temp_tails(s.text);
    if (!s.detail.empty()) m += " (" + without_temp_tails(s.detail) + ")";
    return m;
}

bool refuse_guide_file(std::string_view cmd, const std::filesystem::path& dir,
                       const std::string& target) {
    const std::string name = rt::own_file_at(dir, guide_layouts(), target);
    if (name.empty()) return false;
    report(cmd,
           "refused: '" + rt::visible_value(target) + "' is " + name + ", a file of the guide");
    return true;
}

bool report_existing(std::string_view cmd, const rt::FileLayout& layout,
                     const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path data = rt::data_file_path(layout, dir);
    if (!std::filesystem::exists(data, ec)) return false;
    report(cmd, data.string() + " already exists (--replace replaces it)");
    return true;
}

bool recover(std::string_view cmd, const std::filesystem::path& dir) {
    const rt::Status s = rt::recover_folder(dir, guide_layouts());
    if (!s.ok()) {
        report(cmd, "cannot finish the install cut short in folder '" + folder_name(dir) +
                        "': " + s.text + " (" + s.detail + ")");
    }
    return s.ok();
}

bool existing_folder(std::string_view cmd, const std::filesystem::path& dir) {
    std::error_code ec;
    const auto st = std::filesystem::status(dir.empty() ? "." : dir, ec);
    if (!std::filesystem::exists(st)) {
        report(cmd, "folder '" + folder_name(dir) + "' does not exist");
        return false;
    }
    if (!std::filesystem::is_directory(st)) {
        report(cmd, "'" + folder_name(dir) + "' is not a folder");
        return false;
    }
    return true;
}

std::string search_words_problem(std::size_t words) {
    if (words == 0) return "no word to find";
    if (words > rt::TextSearch::kMaxWords)
        return std::to_string(words) + " words: at most " +
               std::to_string(rt::TextSearch::kMaxWords) + " can be looked for at once";
    return {};
}

bool guide_folder(std::string_view cmd, const std::filesystem::path& dir, Needs needs) {
    if (!existing_folder(cmd, dir) || !recover(cmd, dir)) return false;
    std::error_code ec;
    auto there = [&](const rt::FileLayout& layout) {
        return std::filesystem::exists(rt::data_file_path(layout, dir), ec);
    };
    bool found = there(gradio_layout());
    if (needs == Needs::AnyDataFile)
        for (const rt::FileLayout* layout : guide_layouts()) found = found || there(*layout);
    if (!found)
        report(cmd, "no guide in folder '" + folder_name(dir) + "': " + gradio_layout().dos_name +
                        " missing");
    return found;
}

bool lock_for_change(std::string_view cmd, const std::filesystem::path& dir, bool force,
                     rt::FolderLock& lock) {
    const std::string folder = folder_name(dir);
    rt::Status s = lock.lock(dir, rt::FolderLockKind::Change, rt::LockMode::Exclusive, [&] {
        report(cmd, "waiting for another program to finish changing the files in folder '" +
                        folder + "'");
    });
    if (!s.ok()) {
        report(cmd, "cannot lock folder '" + folder + "': " + s.text + " (" + s.detail + ")");
        return false;
    }
    if (force) return true;
    // Held exclusive only for this test: a program that starts from now on waits for the
    // change lock before it opens anything.
    rt::FolderLock in_use;
    s = in_use.try_lock(dir, rt::FolderLockKind::InUse, rt::LockMode::Exclusive);
    if (s.number == rt::err::kFileLocked) {
        report(cmd, "the data files in folder '" + folder +
                        "' are open in guiaradio; close the program first, or give --force");
        lock.release();
        return false;
    }
    if (!s.ok()) {
        report(cmd, "cannot lock folder '" + folder + "': " + s.text + " (" + s.detail + ")");
        lock.release();
        return false;
    }
    return true;
}

int Staging::abandon(const rt::FileLayout& failed, const rt::Status& s,
                     std::span<const rt::FileLayout* const> built) const {
    report(cmd, describe(failed, unstaged(s, suffix)));
    // Only the staged copies go; files already under their final names are left as they were.
    for (const rt::FileLayout* layout : built) rt::remove_staged(*layout, dir, suffix);
    report(cmd, "nothing written");
    return kExitDataProblem;
}

bool Staging::install(std::span<const rt::FileLayout* const> layouts) const {
    const rt::Status s = rt::install_staged(layouts, dir, suffix);
    if (!s.ok()) {
        const rt::Status u = unstaged(s, suffix);
        report(cmd, "cannot install the new files: " + u.text + " (" + u.detail + ")");
    }
    return s.ok();
}

}  // namespace tools
