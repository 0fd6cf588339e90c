#include "service/guide_reader.h"

#include <map>
#include <memory>

#include "runtime/core/cp850.h"
#include "runtime/textindex/text_search.h"

namespace service {

GuideReader::GuideReader(std::filesystem::path dir)
    : dir_(std::move(dir)), file_(gradio_layout(), &record_) {
    file_.set_directory(dir_);
    // It only reads, and follows a replaced guide at the next request: the data tool may replace
    // or rebuild the files under it without --force.
    file_.set_holds_in_use(false);
}

GuideReader::~GuideReader() {
    file_.close();
}

namespace {

thread_local bool held_between_requests = false;

// Only look-ups share a transaction held between requests; a search or a count, which reads
// files or orders that look-ups do not, runs in one of its own. A held transaction then never
// takes a lock on a further file while a write of another program waits for the ones it holds.
struct OwnReads {
    OwnReads() {
        if (held_between_requests) rt::IndexedFile::end_held_reads();
    }
    ~OwnReads() {
        if (held_between_requests) rt::IndexedFile::end_held_reads();
    }
    OwnReads(const OwnReads&) = delete;
    OwnReads& operator=(const OwnReads&) = delete;
};

}  // namespace

void GuideReader::end_request() {
    if (!held_between_requests) rt::IndexedFile::end_held_reads();
}

void GuideReader::hold_between_requests(bool on) {
    held_between_requests = on;
    if (!on) end_reads();
}

void GuideReader::end_reads() {
    rt::IndexedFile::end_held_reads();
}

bool GuideReader::ready(Unavailable& why) {
    // The reads of one request share one read transaction (ended by end_request()).
    rt::IndexedFile::hold_reads(true);
    if (file_.is_open()) {
        // A transaction held from the requests before would go on reading replaced files.
        if (held_between_requests && file_.replaced()) end_reads();
        return true;
    }
    file_.open();
    if (file_.error_number() == 0) return true;
    return failed(why);
}

bool GuideReader::failed(Unavailable& why) {
    why.reason = rt::describe_failure(file_);
    file_.close();
    return false;
}

bool GuideReader::find(const std::string& call, Found& out, Unavailable& why) {
    out.op.reset();
    if (!ready(why)) return false;
    if (call.empty() || call.size() > record_.SENAL.view().size()) return true;
    std::string key;
    if (!rt::try_cp850_from_utf8(call, key)) return true;  // no stored call holds such a character
    record_.SENAL = key.c_str();
    file_.set_at_value(GRA_KEY_SENAL);
    file_.next();
    if (file_.error_number() == rt::err::kRecordNotAvailable) return true;
    if (file_.error_number() != 0) return failed(why);
    if (record_.SENAL.trimmed() == key) out.op = operator_view(record_);
    return true;
}

bool GuideReader::search(const std::string& words, std::int64_t offset, std::int64_t limit,
                         SearchPage& out, Unavailable& why) {
    const OwnReads own;
    out = {};
    if (!ready(why)) return false;
    std::string bytes;
    if (!rt::try_cp850_from_utf8(words, bytes)) return true;  // a character no record holds
    rt::TextSearch search(file_);
    search.set_words(rt::split_words(bytes));
    out.total = search.count();
    if (out.total < 0) return failed(why);
    if (offset >= out.total || limit <= 0) return true;
    // Pages are taken after the last result of the one before, as the search window does.
    std::int64_t seen = 0;
    std::vector<rt::SearchPlace> page;
    constexpr std::int64_t kStep = 500;
    while (seen < offset + limit) {
        const std::int64_t want = std::min(kStep, offset + limit - seen);
        std::optional<rt::SearchPlace> last;
        if (!page.empty()) last = page.back();
        page = search.after(last ? &*last : nullptr, static_cast<int>(want));
        if (file_.error_number() != 0) return failed(why);
        for (const rt::SearchPlace& p : page) {
            if (seen++ < offset) continue;
            file_.get(p.pos);
            if (file_.error_number() != 0) return failed(why);
            out.rows.push_back(operator_view(record_));
        }
        if (static_cast<std::int64_t>(page.size()) < want) break;
    }
    return true;
}

bool GuideReader::count(std::int64_t& out, Unavailable& why) {
    const OwnReads own;
    if (!ready(why)) return false;
    out = file_.record_count();
    if (file_.error_number() != 0) return failed(why);
    return true;
}

GuideReader& thread_reader(const std::filesystem::path& dir) {
    thread_local std::map<std::filesystem::path, std::unique_ptr<GuideReader>> readers;
    auto& r = readers[dir];
    if (!r) r = std::make_unique<GuideReader>(dir);
    return *r;
}

}  // namespace service
