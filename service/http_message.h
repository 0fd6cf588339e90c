// A request as the service's protocols see it, and their answer.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct Request {
    std::string method;
    std::string path;                                        // percent-decoded
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::string client;         // the client's address, for the login throttle
    std::string authorization;  // the Authorization header, "" when there is none

    // The value of the first parameter `name`; empty when there is none.
    const std::string& get(std::string_view name) const;
    bool has(std::string_view name) const;
};

struct Response {
    Response() = default;
    Response(int s, std::string t, std::string b)
        : status(s), type(std::move(t)), body(std::move(b)) {}

    int status = 200;
    std::string type;  // Content-Type
    std::string body;
    std::string authenticate;  // a WWW-Authenticate header to send, "" for none
};

// Splits a request target ("/xml.php?u=a&p=b") into the path and the parameters of `out`,
// decoding %XX and '+' in the query. False when the target is malformed (no leading '/', a bad
// escape, a NUL byte, a path that is not UTF-8).
bool parse_target(std::string_view target, Request& out);

// The name=value pairs of a query string, as written (not decoded). Pairs are separated by '&'
// or ';': QRZ's own examples and the loggers that follow them use the semicolon.
std::vector<std::string_view> query_pairs(std::string_view query);

// Whether a parameter of this name, as written in the target (%XX and '+' not yet decoded),
// carries a password (never logged).
bool is_secret_parameter(std::string_view name);

}  // namespace service
