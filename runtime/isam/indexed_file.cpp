// IndexedFile's public operations; the state and its parts are in file_impl.h.
#include "runtime/isam/indexed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/bulk/ordered_scan.h"
#include "runtime/bulk/parallel_scan.h"
#include "runtime/bulk/scan_choice.h"
#include "runtime/bulk/sorted_scan.h"
#include "runtime/fileset/file_set.h"
#include "runtime/isam/file_impl.h"
#include "runtime/storage/keys.h"

namespace rt {

void IndexedFile::hold_reads(bool on) {
    isam::held_reads::hold(on);
}

void IndexedFile::end_held_reads() {
    isam::held_reads::end_all();
}

bool IndexedFile::replaced() const {
    return impl_->opened.moved(false, impl_->cursor.key);
}

IndexedFile::IndexedFile(const FileLayout& layout, void* buffer)
    : impl_(std::make_unique<Impl>(layout, buffer)) {}
IndexedFile::~IndexedFile() = default;

const FileLayout& IndexedFile::layout() const {
    return impl_->layout;
}
const std::string& IndexedFile::name() const {
    return impl_->layout.dos_name;
}
void IndexedFile::set_directory(const std::filesystem::path& dir) {
    impl_->dir = dir;
}
const std::filesystem::path& IndexedFile::directory() const {
    return impl_->dir;
}
void IndexedFile::set_holds_in_use(bool holds) {
    impl_->holds_in_use = holds;
}

void IndexedFile::open() {
    impl_->open();
}
void IndexedFile::build_keys() {
    impl_->build_keys();
}
void IndexedFile::set_wait_notice(std::function<void()> notice) {
    impl_->wait_notice = std::move(notice);
}
void IndexedFile::close() {
    impl_->close();
    impl_->ok();
}
bool IndexedFile::is_open() const {
    return static_cast<bool>(impl_->db);
}

int IndexedFile::error_number() const {
    return impl_->status.number;
}
const std::string& IndexedFile::error_text() const {
    return impl_->status.text;
}
const std::string& IndexedFile::error_detail() const {
    return impl_->status.detail;
}

void IndexedFile::set_start(int key) {
    if (!impl_->ready(key)) return;
    impl_->cursor.set(key, isam::At::Start, {}, 0);
    impl_->ok();
}

void IndexedFile::set_at_value(int key) {
    if (!impl_->ready(key)) return;
    std::string bytes;
    isam::key_bytes(impl_->layout, key, impl_->buf, bytes);
    impl_->cursor.set(key, isam::At::Before, std::move(bytes), 0);
    impl_->ok();
}

void IndexedFile::set_at_value_pos(int key, std::int32_t pos) {
    if (!impl_->ready(key)) return;
    std::string bytes;
    isam::key_bytes(impl_->layout, key, impl_->buf, bytes);
    impl_->cursor.set(key, isam::At::Exact, std::move(bytes), pos);
    impl_->ok();
}

void IndexedFile::next() {
    impl_->step(true);
}
void IndexedFile::previous() {
    impl_->step(false);
}
bool IndexedFile::Impl::scan_prepare(int key, bool from_value, const std::vector<int>& fields,
                                     std::string& from) {
    scan.reset();
    if (!ready(key)) return false;
    for (int f : fields) {
        if (f < 0 || f >= static_cast<int>(layout.fields.size()))
            return fail(err::kBadKeyNumber, "no such field"), false;
    }
    cursor.forget();
    // A listing may run long without waiting: it holds no read of any file.
    isam::held_reads::end_all();
    read_end();
    if (from_value) isam::key_bytes(layout, key, buf, from);
    return true;
}

void IndexedFile::scan_start(int key, bool from_value, std::vector<int> fields) {
    Impl& m = *impl_;
    std::string from;
    if (!m.scan_prepare(key, from_value, fields, from)) return;
    m.scan = std::make_unique<isam::OrderedScan>(m.db.get(), m.layout, m.entries(key),
                                                 std::move(fields), std::move(from));
    m.ok();
}

namespace {

// The length of the first `n` components of key `key`'s bytes.
std::size_t components_length(const FileLayout& layout, int key, int n) {
    std::size_t length = 0;
    const auto& components = layout.keys[static_cast<std::size_t>(key - 1)].components;
    for (int i = 0; i < n && i < static_cast<int>(components.size()); ++i)
        length +=
            layout.fields[static_cast<std::size_t>(components[static_cast<std::size_t>(i)])].size;
    return length;
}

}  // namespace

void IndexedFile::sorted_scan_start(int key, bool from_value, std::vector<int> fields,
                                    int same_components) {
    Impl& m = *impl_;
    std::string from;
    if (!m.scan_prepare(key, from_value, fields, from)) return;
    const std::size_t same = from_value ? components_length(m.layout, key, same_components) : 0;
    m.scan = std::make_unique<isam::SortedScan>(m.db.get(), m.layout, key, std::move(fields),
                                                std::move(from), same);
    m.ok();
}

void IndexedFile::range_scan_start(int key, bool from_value, std::vector<int> fields,
                                   int same_components) {
    Impl& m = *impl_;
    std::string from;
    if (!m.scan_prepare(key, from_value, fields, from)) return;
    const std::size_t same = from_value ? components_length(m.layout, key, same_components) : 0;
    const isam::ScanWay way =
        isam::quicker_scan(m.db.get(), m.layout, key, m.entries(key), from, same);
    if (way == isam::ScanWay::Sort) {
        m.scan = std::make_unique<isam::SortedScan>(m.db.get(), m.layout, key, std::move(fields),
                                                    std::move(from), same);
    } else if (way == isam::ScanWay::KeyFileParallel) {
        m.scan = std::make_unique<isam::ParallelScan>(m.db.get(), m.layout, m.entries(key),
                                                      std::move(fields), std::move(from), same);
    } else {
        m.scan = std::make_unique<isam::OrderedScan>(m.db.get(), m.layout, m.entries(key),
                                                     std::move(fields), std::move(from), same,
                                                     way == isam::ScanWay::KeyFileCached);
    }
    m.ok();
}

bool IndexedFile::scan_next() {
    Impl& m = *impl_;
    if (!m.scan) return m.fail(err::kRecordNotAvailable, "no scan started"), false;
    std::int32_t pos = 0;
    const int got = m.scan->next(m.buf, pos, m.status);
    if (got <= 0) {
        m.scan.reset();
        if (got == 0) m.fail(err::kRecordNotAvailable);
        return false;
    }
    m.current = pos;
    m.ok();
    return true;
}

void IndexedFile::scan_end() {
    impl_->scan.reset();
}

bool IndexedFile::eof() {
    return impl_->anything(true);
}
bool IndexedFile::bof() {
    return impl_->anything(false);
}

void IndexedFile::skip(int n) {
    impl_->skip(n);
}

void IndexedFile::get(std::int32_t pos) {
    impl_->get(pos);
}

std::int32_t IndexedFile::position() const {
    return impl_->current;
}

void IndexedFile::clear(int direction) {
    Impl& m = *impl_;
    for (const FieldDesc& f : m.layout.fields) {
        unsigned char* p = m.buf + f.offset;
        if (f.type == FieldType::Text) {
            std::memset(p, direction < 0 ? 0x00 : direction > 0 ? 0xFF : ' ', f.size);
        } else {
            // Little-endian minimum (0x00.. 0x80), zero, or maximum (0xFF.. 0x7F).
            std::memset(p, direction < 0 ? 0x00 : direction > 0 ? 0xFF : 0x00, f.size);
            if (direction < 0) p[f.size - 1] = 0x80;
            if (direction > 0) p[f.size - 1] = 0x7F;
        }
    }
    m.ok();
}

void IndexedFile::add() {
    impl_->add();
}
void IndexedFile::rewrite() {
    impl_->rewrite();
}
void IndexedFile::remove() {
    impl_->remove();
}

void IndexedFile::cache_on(int key, double share) {
    Impl& m = *impl_;
    if (!m.ready(key)) return;
    // The cache fills as the list reads: reading the whole index up front would make opening a
    // list cost time and memory in proportion to the guide. It may hold the whole key file (and
    // the pages SQLite keeps beside it), up to `share` of the machine's memory, never less than
    // the default.
    constexpr std::int64_t kFileSlackKib = 64;
    constexpr double kUnknownMemoryKib = 1 << 20;  // assumed when the system does not say
    struct stat st {};
    std::int64_t file_kib = 0;
    if (::stat(key_file_path(m.layout, m.dir, key).c_str(), &st) == 0)
        file_kib = st.st_size / 1024 + kFileSlackKib;
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    const double mem_kib =
        pages > 0 && page > 0 ? static_cast<double>(pages) * page / 1024 : kUnknownMemoryKib;
    const auto allowed = static_cast<std::int64_t>(std::clamp(share, 0.0, 1.0) * mem_kib);
    const std::int64_t kib = std::max(isam::kDefaultCacheKib, std::min(file_kib, allowed));
    m.key_caches.resize(static_cast<std::size_t>(m.nkeys()));
    if (m.took(m.key_caches[key - 1].set(m.db.get(), isam::member_schema(key), kib))) m.ok();
}

void IndexedFile::cache_off(int key) {
    Impl& m = *impl_;
    if (!m.ready(key)) return;
    if (key - 1 < static_cast<int>(m.key_caches.size()) && !m.took(m.key_caches[key - 1].restore()))
        return;
    sqlite3_db_release_memory(m.db.get());
    m.ok();
}

std::int64_t IndexedFile::cache_bytes() const {
    if (!impl_->db) return 0;
    int cur = 0, hi = 0;
    sqlite3_db_status(impl_->db.get(), SQLITE_DBSTATUS_CACHE_USED, &cur, &hi, 0);
    return cur;
}

std::int64_t IndexedFile::record_count() {
    Impl& m = *impl_;
    if (!m.db) return m.fail(err::kFileNotOpen), 0;
    Impl::ReadTxn txn(m);
    isam::Stmt st(m.db.get(), "SELECT count(*) FROM main.records");
    int rc = st.ok() ? st.step() : st.rc();
    if (rc != SQLITE_ROW) return m.fail_sqlite(rc), 0;
    m.ok();
    return st.int64(0);
}

Status IndexedFile::search_read(
    const std::function<Status(sqlite3* db, const std::string& schema)>& read) {
    Impl& m = *impl_;
    if (!m.ready()) return m.status;
    if (!m.has_search()) return m.fail(err::kBadKeyNumber, "no search index"), m.status;
    // The read transaction of every other read: replaced files followed, ended (or held) as
    // theirs, so the search sees what the look-ups see and holds no lock while the user reads.
    Impl::ReadTxn txn(m);
    if (!m.ready()) return m.status;
    m.set(read(m.db.get(), isam::member_schema(m.nmembers())));
    return m.status;
}

std::string describe_failure(const IndexedFile& file) {
    std::error_code ec;
    std::filesystem::path folder = file.directory().empty()
                                       ? std::filesystem::current_path(ec)
                                       : std::filesystem::absolute(file.directory(), ec);
    folder = folder.lexically_normal();
    if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
    std::string text = file.name() + " in " + folder.string();
    if (!file.error_detail().empty()) text += ": " + file.error_detail();
    return text;
}

}  // namespace rt
