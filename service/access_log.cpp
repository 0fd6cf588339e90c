#include "service/access_log.h"

#include <unistd.h>

#include <ctime>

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
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "[%d/%b/%Y:%H:%M:%S +0000]", &tm);
    // Quotes and control characters of the request cannot break the line: both are escaped.
    std::string request =
        rt::visible(std::string(method) + " " + logged_target(target) + " " + std::string(version));
    std::string quoted;
    for (char c : request) quoted += c == '"' ? std::string("\\x22") : std::string(1, c);
    return std::string(client.empty() ? "-" : client) + " - - " + stamp + " \"" + quoted + "\" " +
           (status == 0 ? std::string("-") : std::to_string(status)) + " " + std::to_string(bytes);
}

void write_log_line(std::string line) {
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) return;  // a closed standard error loses the log, never the request
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace service
