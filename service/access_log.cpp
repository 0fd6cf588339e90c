#include "service/access_log.h"

#include <unistd.h>

#include <ctime>
#include <mutex>

#include "runtime/core/visible.h"
#include "service/http_message.h"

namespace service {

std::string logged_target(std::string_view target) {
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos) return std::string(target);
    std::string out(target.substr(0, q + 1));
    std::string query;
    for (const std::string_view pair : query_pairs(target.substr(q + 1))) {
        const std::string_view name = pair.substr(0, pair.find('='));
        if (is_secret_parameter(name)) return out + "[redacted]";
        if (!query.empty()) query += '&';
        if ((name == "id" || name == "s") && pair.size() > name.size())
            query += std::string(name) + "=[key]";
        else
            query += pair;
    }
    return out + query;
}

std::string access_line(std::string_view client, std::int64_t when, std::string_view method,
                        std::string_view target, std::string_view version, int status,
                        std::size_t bytes) {
    // The stamp changes once a second: made again only then (gmtime_r takes a lock of the C
    // library that the worker threads would otherwise queue on).
    thread_local std::int64_t stamped = -1;
    thread_local char stamp[40];
    if (when != stamped) {
        const std::time_t t = static_cast<std::time_t>(when);
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::strftime(stamp, sizeof stamp, "[%d/%b/%Y:%H:%M:%S +0000]", &tm);
        stamped = when;
    }
    // Quotes and control characters of the request cannot break the line: both are escaped.
    std::string request =
        rt::visible(std::string(method) + " " + logged_target(target) + " " + std::string(version));
    std::string quoted;
    for (char c : request) quoted += c == '"' ? std::string("\\x22") : std::string(1, c);
    return std::string(client.empty() ? "-" : client) + " - - " + stamp + " \"" + quoted + "\" " +
           (status == 0 ? std::string("-") : std::to_string(status)) + " " + std::to_string(bytes);
}

namespace {

constexpr std::size_t kHeldBytes = 64 * 1024;

std::mutex held_mutex;
std::string held;  // lines not yet written, each with its line feed

void write_all(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;  // a closed standard error loses the log, never the request
        done += static_cast<std::size_t>(n);
    }
}

// Writes the held lines; held_mutex is locked by the caller.
void write_held() {
    if (held.empty()) return;
    write_all(held);
    held.clear();
}

}  // namespace

void write_log_line(std::string line) {
    line += '\n';
    const std::lock_guard lock(held_mutex);
    write_held();
    write_all(line);
}

void log_request_line(std::string_view line, bool idle) {
    const std::lock_guard lock(held_mutex);
    held += line;
    held += '\n';
    if (idle || held.size() >= kHeldBytes) write_held();
}

void flush_log() {
    const std::lock_guard lock(held_mutex);
    write_held();
}

}  // namespace service
