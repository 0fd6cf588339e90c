// The guide as one worker thread reads it: a file object, a record buffer and a search of its
// own (the shared record buffers are the screens' and never touched here), opened on first use
// and kept open. The files follow replaced ones by themselves (runtime/isam); a failure closes
// them, says why, and the next request opens them afresh. Each request's reads share one read
// transaction, ended when the request is answered (or, for a worker thread that asks so, when
// it has no request to answer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
#include "service/operator_view.h"

namespace service {

// Why the guide cannot answer now (a missing or damaged file), in words for the client.
struct Unavailable {
    std::string reason;
};

struct Found {
    std::optional<OperatorView> op;  // nullopt: no operator has that call sign
};

struct SearchPage {
    std::int64_t total = 0;  // every operator the words find
    std::vector<OperatorView> rows;
};

class GuideReader {
  public:
    explicit GuideReader(std::filesystem::path dir);
    ~GuideReader();
    GuideReader(const GuideReader&) = delete;
    GuideReader& operator=(const GuideReader&) = delete;

    // The operator whose call sign is `call` (upper case, as stored), or none.
    bool find(const std::string& call, Found& out, Unavailable& why);
    // The operators whose text holds every word (UTF-8 text as a user types it), in call-sign
    // order, `limit` of them from the `offset`th on, with the total count.
    bool search(const std::string& words, std::int64_t offset, std::int64_t limit, SearchPage& out,
                Unavailable& why);
    // The number of operators, as a proof that the files can be read.
    bool count(std::int64_t& out, Unavailable& why);

    // Ends the request's reads: no transaction is left open between requests, unless the
    // calling thread holds them between requests (hold_between_requests()).
    static void end_request();
    // For a worker thread that answers requests one after another and ends its reads itself
    // (end_reads()) whenever it would wait, and at least every few milliseconds: the requests
    // in between share one read transaction. A write of another program then waits for the
    // end of it (the busy wait of the files) and is seen by every request after; a replaced
    // guide is still looked for at each request.
    static void hold_between_requests(bool on);
    static void end_reads();

  private:
    bool ready(Unavailable& why);
    bool failed(Unavailable& why);

    std::filesystem::path dir_;
    GradioRecord record_{};
    rt::IndexedFile file_;
};

// The reader of the calling thread for folder `dir` (one per worker thread, made on first use).
GuideReader& thread_reader(const std::filesystem::path& dir);

}  // namespace service
