// The names of a folder's own files, and which of them a path is.
#include "runtime/fileset/own_files.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "runtime/fileset/file_set.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/fileset/install.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalEnd = "-journal";
constexpr std::string_view kSuperJournalPart = "-mj";

// Whether `a` and `b` are one folder, by identity; false when either is not there.
bool same_folder(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A set file's name in a folder: where it is named (the data folder) or where it really lies.
struct Place {
    fs::path folder;
    std::string file;
    bool is_data;
};

std::vector<Place> places_of(const fs::path& dir, std::span<const FileLayout* const> layouts) {
    std::vector<Place> out;
    for (const FileLayout* layout : layouts) {
        const std::vector<fs::path> set = file_set(*layout, dir);
        for (std::size_t i = 0; i < set.size(); ++i) {
            out.push_back({folder_of(set[i].parent_path()), set[i].filename().string(), i == 0});
            const fs::path real = replace_target(set[i]);
            if (real != set[i])
                out.push_back({folder_of(real.parent_path()), real.filename().string(), i == 0});
        }
    }
    return out;
}

// The folder's own names in one folder of them.
class OwnNames {
  public:
    OwnNames(const fs::path& folder, const fs::path& dir, const std::vector<Place>& places)
        : home_(same_folder(folder, folder_of(dir))),
          record_(install_record_path(dir).filename().string()) {
        for (const Place& p : places)
            if (same_folder(folder, p.folder)) here_.push_back(&p);
    }
    bool any() const { return home_ || !here_.empty(); }
    bool own(std::string_view name) const {
        if (home_ && (is_folder_lock_file(name) || name == record_ || is_temp_name(name, record_)))
            return true;
        for (const Place* p : here_) {
            if (name == p->file || is_journal_name(name, p->file) ||
                is_leftover_name(name, p->file) ||
                (p->is_data && is_super_journal_name(name, p->file)))
                return true;
        }
        return false;
    }

  private:
    bool home_;
    std::string record_;
    std::vector<const Place*> here_;
};

}  // namespace

fs::path journal_path(const fs::path& file) {
    fs::path p = file;
    p += std::string(kJournalEnd);
    return p;
}

bool is_journal_name(std::string_view name, std::string_view file) {
    return name.size() == file.size() + kJournalEnd.size() && name.starts_with(file) &&
           name.ends_with(kJournalEnd);
}

bool is_leftover_name(std::string_view name, std::string_view file) {
    if (name.size() <= file.size() || name.substr(0, file.size()) != file) return false;
    std::string_view rest = name.substr(file.size());
    if (rest.ends_with(kJournalEnd) && rest.size() > kJournalEnd.size())
        rest.remove_suffix(kJournalEnd.size());
    for (std::string_view stage : {kImportStage, kDemoStage, kCreateStage}) {
        if (rest.substr(0, stage.size()) == stage) {
            rest.remove_prefix(stage.size());
            break;
        }
    }
    // Temporaries named by earlier versions ("GRADIO.K01.tmp") as well as today's.
    return rest.empty() || rest == ".tmp" ||
           is_temp_name(std::string(file) + std::string(rest), file);
}

bool is_super_journal_name(std::string_view name, std::string_view data_file) {
    return name.size() > data_file.size() + kSuperJournalPart.size() &&
           name.substr(0, data_file.size()) == data_file &&
           name.substr(data_file.size(), kSuperJournalPart.size()) == kSuperJournalPart;
}

std::string own_file_at(const fs::path& dir, std::span<const FileLayout* const> layouts,
                        const fs::path& target) {
    const std::vector<Place> places = places_of(dir, layouts);
    // By name, where a write would land: a journal or lock file need not be there yet.
    const fs::path lands = replace_target(target);
    const std::string name = lands.filename().string();
    if (OwnNames(folder_of(lands.parent_path()), dir, places).own(name)) return name;
    // By identity: any other name of an existing file.
    struct stat t {};
    if (::stat(target.c_str(), &t) != 0) return {};
    std::vector<fs::path> folders{folder_of(dir)};
    for (const Place& p : places) {
        bool seen = false;
        for (const fs::path& f : folders) seen = seen || same_folder(f, p.folder);
        if (!seen) folders.push_back(p.folder);
    }
    for (const fs::path& folder : folders) {
        const OwnNames names(folder, dir, places);
        if (!names.any()) continue;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            struct stat st {};
            if (names.own(entry) && ::stat(it->path().c_str(), &st) == 0 && st.st_dev == t.st_dev &&
                st.st_ino == t.st_ino)
                return entry;
        }
    }
    return {};
}

}  // namespace rt
