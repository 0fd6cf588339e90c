// The install record, the install itself and the recovery of the folder.
//
// Record format (text, one entry a line, names without a folder when the file is in the
// data folder, otherwise absolute):
//   GUIARADIO.INS 1
//   <staged>\t<target>
//   ...
//   end <entries> <FNV-1a 64 of every byte before this line, in hex>
// The record is renamed into place complete, so a torn one cannot occur; one that does not
// check out anyway (edited by hand) is treated as an install that never happened.
#include "runtime/fileset/install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "runtime/fileset/file_set.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/fileset/own_files.h"
#include "runtime/storage/file_sync.h"
#include "runtime/storage/sqlite_db.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordName = "GUIARADIO.INS";
constexpr std::string_view kRecordHeader = "GUIARADIO.INS 1";

std::mutex fault_mutex;
InstallFault fault_hook;

bool step_allowed(std::string_view step) {
    InstallFault hook;
    {
        std::lock_guard<std::mutex> g(fault_mutex);
        hook = fault_hook;
    }
    return !hook || hook(step);
}

Status step_failed(std::string_view step) {
    return make_status(err::kIoError, "install step '" + std::string(step) + "' failed");
}

bool exists_no_follow(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// A path as the record holds it: its name alone when it lies in the data folder.
std::string record_name(const fs::path& dir, const fs::path& p) {
    if (p.parent_path() == dir || (dir.empty() && p.parent_path().empty()))
        return p.filename().string();
    std::error_code ec;
    const fs::path abs = fs::absolute(p, ec);
    return ec ? p.string() : abs.string();
}

fs::path from_record(const fs::path& dir, const std::string& name) {
    const fs::path p(name);
    return p.is_absolute() ? p : dir / p;
}

Status sync_folder(const fs::path& dir) {
    return isam::sync_path(folder_of(dir));
}

// Every folder that holds a target or a staged file, each once.
std::vector<fs::path> folders_of(const fs::path& dir, const std::vector<StagedFile>& files) {
    std::vector<fs::path> out{folder_of(dir)};
    for (const StagedFile& f : files) {
        const fs::path folder = folder_of(f.target.parent_path());
        bool seen = false;
        for (const fs::path& o : out) seen = seen || o == folder;
        if (!seen) out.push_back(folder);
    }
    return out;
}

// Lets SQLite roll back a hot journal of `db_file` (by reading it through a writable
// connection) or remove a journal that is not hot. Errors are of no concern here: a file SQLite
// cannot read is one being replaced or one the next open reports.
void settle_journal(const fs::path& db_file) {
    if (!exists_no_follow(journal_path(db_file))) return;
    isam::Db db;
    if (db.open(db_file.string(), false) != SQLITE_OK) return;
    db.exec("SELECT count(*) FROM sqlite_schema");
}

// Whether a journal can matter to SQLite: one that is empty or starts with a zero byte is
// ignored by it (its header never reached the disk, so no page of the file was changed), and a
// multi-file commit only begins once every journal's header is written.
bool journal_counts(const fs::path& journal) {
    std::ifstream in(journal, std::ios::binary);
    if (!in) return exists_no_follow(journal);  // there but unreadable: assume it counts
    const int first = in.get();
    return first != std::char_traits<char>::eof() && first != 0;
}

// Runs `then` while holding SQLite's write lock on `db_file`, which every writer of every program
// holds from before its journal is made until after it is gone: a journal found empty or
// zero-headed meanwhile is no writer's and can go. False, doing nothing, when a writer holds the
// lock or the file cannot be opened for writing.
bool with_write_lock(const fs::path& db_file, const std::function<void()>& then) {
    isam::Db db;
    if (db.open(db_file.string(), false) != SQLITE_OK) return false;
    sqlite3_busy_timeout(db.get(), 0);
    if (db.exec("BEGIN IMMEDIATE") != SQLITE_OK) return false;
    then();
    db.exec("ROLLBACK");
    return true;
}

Status write_record(const fs::path& dir, const std::vector<StagedFile>& files) {
    std::string body = std::string(kRecordHeader) + "\n";
    for (const StagedFile& f : files) {
        const std::string staged = record_name(dir, f.staged);
        const std::string target = record_name(dir, f.target);
        if (staged.find_first_of("\t\n") != std::string::npos ||
            target.find_first_of("\t\n") != std::string::npos)
            return make_status(err::kIoError, target + ": name holds a tab or line end");
        body += staged + "\t" + target + "\n";
    }
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %016" PRIx64 "\n", files.size(), fnv1a(body));
    body += end;
    const fs::path record = install_record_path(dir);
    const fs::path aside = temp_path_for(record);
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << body;
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(aside, ec);
            return make_status(err::kIoError, aside.string() + ": cannot be written");
        }
    }
    Status s = isam::sync_path(aside);
    std::error_code ec;
    if (s.ok()) {
        fs::rename(aside, record, ec);
        if (ec) s = make_status(err::kIoError, record.string() + ": " + ec.message());
    }
    if (!s.ok()) {
        fs::remove(aside, ec);
        return s;
    }
    return sync_folder(dir);
}

// The entries of the record; false when there is none or it does not check out.
bool read_record(const fs::path& dir, std::vector<StagedFile>& files) {
    files.clear();
    std::ifstream in(install_record_path(dir), std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::size_t end_at = text.rfind("end ");
    if (end_at == std::string::npos || text.rfind(std::string(kRecordHeader) + "\n", 0) != 0)
        return false;
    const std::string body = text.substr(0, end_at);
    std::size_t count = 0;
    std::uint64_t sum = 0;
    if (std::sscanf(text.c_str() + end_at, "end %zu %" SCNx64, &count, &sum) != 2 ||
        sum != fnv1a(body))
        return false;
    std::istringstream lines(body.substr(kRecordHeader.size() + 1));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        files.push_back(
            {from_record(dir, line.substr(0, tab)), from_record(dir, line.substr(tab + 1))});
    }
    return files.size() == count;
}

// Steps 3 and 4; each rename that is done already shows as a staged file that is gone.
Status complete_install(const fs::path& dir, const std::vector<StagedFile>& files) {
    for (const StagedFile& f : files) {
        if (!exists_no_follow(f.staged)) continue;
        const std::string step = "renamed " + f.target.filename().string();
        if (!step_allowed(step)) return step_failed(step);
        Status s = replace_file(f.staged, f.target);
        if (!s.ok()) return s;
    }
    for (const fs::path& folder : folders_of(dir, files)) {
        Status s = isam::sync_path(folder);
        if (!s.ok()) return s;
    }
    if (!step_allowed("record removed")) return step_failed("record removed");
    std::error_code ec;
    fs::remove(install_record_path(dir), ec);
    if (ec) return make_status(err::kIoError, install_record_path(dir).string());
    return sync_folder(dir);
}

// One file of a set as recovery sees it: where it really is, and what may lie beside it.
struct SetFile {
    fs::path real;  // replace_target() of the file
    bool is_data;   // the data file, whose connection owns the multi-file journals
};

std::vector<SetFile> set_files(const fs::path& dir, std::span<const FileLayout* const> layouts) {
    std::vector<SetFile> out;
    for (const FileLayout* layout : layouts) {
        const std::vector<fs::path> set = file_set(*layout, dir);
        for (std::size_t i = 0; i < set.size(); ++i)
            out.push_back({replace_target(set[i]), i == 0});
    }
    return out;
}

struct Work {
    bool record = false;
    std::vector<fs::path> leftovers;
    std::vector<fs::path> super_journals;
    // Files whose journal SQLite ignores (see journal_counts): left by a write killed before its
    // journal's header was written, never removed by SQLite itself.
    std::vector<fs::path> dead_journals;
};

Work find_work(const fs::path& dir, std::span<const FileLayout* const> layouts) {
    Work w;
    w.record = exists_no_follow(install_record_path(dir));
    const std::vector<SetFile> files = set_files(dir, layouts);
    std::vector<fs::path> folders;
    for (const SetFile& f : files) {
        const fs::path folder = folder_of(f.real.parent_path());
        bool seen = false;
        for (const fs::path& o : folders) seen = seen || o == folder;
        if (!seen) folders.push_back(folder);
    }
    folders.push_back(folder_of(dir));
    const std::string record = std::string(kRecordName);
    for (std::size_t fi = 0; fi < folders.size(); ++fi) {
        bool again = false;
        for (std::size_t o = 0; o < fi; ++o) again = again || folders[o] == folders[fi];
        if (again) continue;
        std::error_code ec;
        for (fs::directory_iterator it(folders[fi], ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;  // never ours
            const std::string name = it->path().filename().string();
            const bool here = folders[fi] == folder_of(dir);
            if (here && name != record && is_temp_name(name, record)) {
                w.leftovers.push_back(it->path());
                continue;
            }
            for (const SetFile& f : files) {
                if (folder_of(f.real.parent_path()) != folders[fi]) continue;
                const std::string file = f.real.filename().string();
                if (is_leftover_name(name, file)) {
                    w.leftovers.push_back(it->path());
                    break;
                }
                if (is_journal_name(name, file)) {
                    if (!journal_counts(it->path())) w.dead_journals.push_back(f.real);
                    break;
                }
                if (f.is_data && is_super_journal_name(name, file)) {
                    w.super_journals.push_back(it->path());
                    break;
                }
            }
        }
    }
    return w;
}

}  // namespace

fs::path install_record_path(const fs::path& dir) {
    return dir / std::string(kRecordName);
}

fs::path replace_target(const fs::path& path) {
    // Link after link to the final name, which need not exist yet (a dangling link names the
    // file it will point to once written).
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return path;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    if (p == path) return path;
    std::error_code ec;
    fs::path real = fs::weakly_canonical(p, ec);
    return ec ? p : real;
}

fs::path staged_path(const fs::path& target, std::string_view suffix) {
    fs::path p = replace_target(target);
    p += std::string(suffix);
    return p;
}

Status replace_file(const fs::path& built, const fs::path& target) {
    std::error_code ec;
    fs::remove(journal_path(target), ec);
    fs::rename(built, target, ec);
    if (ec) return make_status(err::kIoError, target.string() + ": " + ec.message());
    return {};
}

void set_install_fault(InstallFault fault) {
    std::lock_guard<std::mutex> g(fault_mutex);
    fault_hook = std::move(fault);
}

Status install_files(const fs::path& dir, const std::vector<StagedFile>& files) {
    for (const StagedFile& f : files) {
        if (!exists_no_follow(f.staged)) return make_status(err::kFileNotFound, f.staged.string());
    }
    // Step 1: the old files sound on their own, should the install never happen.
    for (const StagedFile& f : files) settle_journal(f.target);
    for (const fs::path& folder : folders_of(dir, files)) {
        Status s = isam::sync_path(folder);
        if (!s.ok()) return s;
    }
    if (!step_allowed("staged synced")) return step_failed("staged synced");
    // Step 2: the point of no return.
    Status s = write_record(dir, files);
    if (!s.ok()) return s;
    if (!step_allowed("record written")) return step_failed("record written");
    return complete_install(dir, files);
}

bool needs_recovery(const fs::path& dir, std::span<const FileLayout* const> layouts) {
    const Work w = find_work(dir, layouts);
    if (w.record || !w.leftovers.empty() || !w.super_journals.empty()) return true;
    // A journal of a write under way looks the same until its commit: it is no work.
    for (const fs::path& file : w.dead_journals)
        if (with_write_lock(file, [] {})) return true;
    return false;
}

Status recover_folder_locked(const fs::path& dir, std::span<const FileLayout* const> layouts) {
    if (::access(folder_of(dir).c_str(), W_OK) != 0) return {};  // no one could have written
    std::vector<StagedFile> files;
    if (read_record(dir, files)) {
        Status s = complete_install(dir, files);
        if (!s.ok()) return s;
    } else if (exists_no_follow(install_record_path(dir))) {
        std::error_code ec;
        fs::remove(install_record_path(dir), ec);  // never checked out: nothing was installed
    }
    Work w = find_work(dir, layouts);
    for (const fs::path& p : w.leftovers) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    for (const fs::path& file : w.dead_journals) {
        with_write_lock(file, [&] {
            const fs::path journal = journal_path(file);
            std::error_code ec;
            if (!journal_counts(journal)) fs::remove(journal, ec);
        });
    }
    if (!w.super_journals.empty()) {
        // A multi-file journal is needed while a journal of the set's files may still point to
        // it: SQLite rolls those back first (and removes a super-journal itself once it can).
        const std::vector<SetFile> set = set_files(dir, layouts);
        for (const SetFile& f : set) settle_journal(f.real);
        bool journal_left = false;
        for (const SetFile& f : set)
            journal_left = journal_left || journal_counts(journal_path(f.real));
        if (!journal_left) {
            for (const fs::path& p : w.super_journals) {
                std::error_code ec;
                fs::remove(p, ec);
            }
        }
    }
    return sync_folder(dir);
}

Status recover_folder(const fs::path& dir, std::span<const FileLayout* const> layouts) {
    if (::access(folder_of(dir).c_str(), W_OK) != 0 || !needs_recovery(dir, layouts)) return {};
    FolderLock lock;
    Status s = lock.lock(dir, FolderLockKind::Change, LockMode::Exclusive);
    if (!s.ok()) return s;
    return recover_folder_locked(dir, layouts);
}

}  // namespace rt
