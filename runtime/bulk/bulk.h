// Whole-file work on a data file and its set, for the data tool and for test fixtures: create
// (create.cpp), install and remove staged sets (create.cpp), passes over every record
// (passes.cpp), check (check.cpp) and rebuild (key_build.cpp).
//
// These share the storage code of the indexed-file service: the files they write are exactly
// those IndexedFile opens, and rebuild_keys() is the code behind IndexedFile::build_keys(). Each
// function works on closed files (no IndexedFile may have them open meanwhile), takes no folder
// lock (its callers do: folder_lock.h) and reports failure as a value; none throws. The names of
// a set's files (file_set.h) come with this header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fileset/file_set.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"

namespace rt {

// Produces the records to store, one per call: fills `record` (layout.record_size bytes) and
// returns true, or returns false when there are no more.
using RecordSource = std::function<bool(void* record)>;

// The same, each record with a number of the caller's (its line in a file, say) that comes back
// when the record is found to break a unique key.
using TaggedRecordSource = std::function<bool(void* record, std::int64_t& tag)>;
// A record that holds a value of unique key `key` (1-based) already held by an earlier record:
// the tags of both, and the later record's image.
using DuplicateReport =
    std::function<void(int key, std::int64_t first_tag, std::int64_t tag, const void* record)>;

struct CreateOptions {
    // When not empty, every file is written under its name followed by this suffix
    // ("GRADIO.DAT.new", "GRADIO.K01.new", ...; beside a link's target when the name is a
    // symbolic link) and left there for install_staged().
    std::string stage_suffix;
    // Replace files that already exist under the target names; otherwise an existing data file
    // is refused (error 80 "FILE ALREADY EXISTS").
    bool replace = false;
    // When set, every record that breaks a unique key is reported here (the failure is still
    // error 40, for the first one in key order); otherwise the first one found ends the work.
    DuplicateReport on_duplicate;
};

// Creates the data file and all its key files in `dir` from the records, in one transaction;
// records get positions 1, 2, ... in input order. The records are read once, as they come; keys
// are built by sorting in bounded memory (temporary files take the rest). A unique key holding
// a value twice is error 40 with `detail` naming both records (their positions) and the key; a
// text that is not code page 850 convertible cannot occur (texts are stored from their bytes).
// On any failure nothing is left behind under the target names.
Status create_file(const FileLayout& layout, const std::filesystem::path& dir,
                   const RecordSource& records, const CreateOptions& options = {});
Status create_file(const FileLayout& layout, const std::filesystem::path& dir,
                   const TaggedRecordSource& records, const CreateOptions& options = {});
// The same from a list of record images (each exactly layout.record_size bytes).
Status create_file(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::vector<std::string>& records, const CreateOptions& options = {});

// Puts the files of every layout written with `stage_suffix` in place, all as one step (see
// install.h): after an interruption at any moment, and the recovery that follows, the folder
// holds either all the old files or all the new ones.
Status install_staged(std::span<const FileLayout* const> layouts, const std::filesystem::path& dir,
                      const std::string& stage_suffix);
// Removes the files of `layout` written with `stage_suffix` (a failed or abandoned staging).
void remove_staged(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::string& stage_suffix);

// The fields a whole-file pass reads, by name (the rest of each record then reads as blanks and
// zeros; none named: every field). A pass that reads a few fields is several times cheaper.
using Fields = std::span<const std::string_view>;

// Calls `visit` with each record of the data file in position order; stops early (without error)
// when `visit` returns false. Needs no key files.
Status for_each_record(const FileLayout& layout, const std::filesystem::path& dir,
                       const std::function<bool(std::int32_t pos, const void* record)>& visit,
                       Fields fields = {});
// Calls `visit` with each record whose `sort_key` is not empty, in the order of those keys'
// bytes and then of position; stops early (without error) when `visit` returns false. The
// records (the fields read) are sorted by SQLite's sorter, which spills to temporary files:
// memory stays bounded whatever the size of the file.
using SortKey = std::function<std::string(const void* record)>;
Status for_each_record_sorted(
    const FileLayout& layout, const std::filesystem::path& dir, const SortKey& sort_key,
    const std::function<bool(std::string_view key, std::int32_t pos, const void* record)>& visit,
    Fields fields = {});

// The number of records in the data file (2 when it is missing). Needs no key files.
Status count_records(const FileLayout& layout, const std::filesystem::path& dir,
                     std::int64_t& count);

// Compares every key file with what the data file implies. `problems` lists each inconsistency
// in words (missing key file, stale change counter, wrong definition, missing or extra entries,
// a unique key holding a value twice) and each damaged file ("damaged: ..." for the data file,
// "GRADIO.K01: damaged: ..." for a key file; see damage.h), plus every record whose values are
// not of their fields' kinds; it is empty when data and keys are sound and agree. `status` reports
// only failures to read the data file itself (2 missing, 90 unreadable).
struct CheckResult {
    Status status;
    std::vector<std::string> problems;
    bool consistent() const { return status.ok() && problems.empty(); }
};
CheckResult check_file(const FileLayout& layout, const std::filesystem::path& dir);

// Re-creates every key file of the data file in `dir`: entries sorted in bounded memory, each file
// written aside and renamed into place when complete. 40 (key files unchanged) when a unique key
// holds a value twice, with `detail` naming the records; 93 (key files unchanged) when the data
// file is damaged.
Status rebuild_keys(const FileLayout& layout, const std::filesystem::path& dir);

}  // namespace rt
