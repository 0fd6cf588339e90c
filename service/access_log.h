// The access log: one line per request on standard error, in the common log format. No secret
// reaches it: a login's query string is left out, session keys are blanked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace service {

// host - - [10/Oct/2000:13:55:36 +0000] "GET /path?query HTTP/1.1" 200 2326
// `status` 0 writes "-" (the server library answered the request itself); `bytes` is the body.
std::string access_line(std::string_view client, std::int64_t when, std::string_view method,
                        std::string_view target, std::string_view version, int status,
                        std::size_t bytes);

// The request target as the log shows it: the query of a request that carries a password
// becomes "[redacted]", and the value of a session-key parameter (id, s) "[key]".
std::string logged_target(std::string_view target);

// Writes `line` and a line feed to standard error in one write.
void write_log_line(std::string line);

}  // namespace service
