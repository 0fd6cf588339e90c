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

// Writes what log_request_line() holds back, then `line` and a line feed, to standard error.
void write_log_line(std::string line);

// Adds `line` and a line feed to the lines held back for standard error: one write for many
// requests under load. They are written when `idle` (no request in flight), when they fill a
// buffer, by flush_log() and by the next write_log_line().
void log_request_line(std::string_view line, bool idle);
// Writes the lines held back (the server calls it on a short timer and when it stops).
void flush_log();

}  // namespace service
