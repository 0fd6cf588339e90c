// The HTTP server under the callbook (libmicrohttpd): a pool of worker threads, each running an
// event loop of its own (its requests sharing a read transaction while they follow each other), a
// limit on connections and on each connection's idle time, the access log (held back under load and
// written on a short timer), and a stop that lets the requests in flight finish.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "service/callbook.h"

struct MHD_Daemon;

namespace service {

struct Listen {
    std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address, or "localhost"
    int port = 8073;                 // 0: any free port
};
// "ADDR:PORT", "[V6ADDR]:PORT"; nullopt with `error` set when malformed.
std::optional<Listen> parse_listen(std::string_view text, std::string& error);
// Whether the address is a loopback one (127.0.0.0/8, ::1, localhost).
bool is_loopback(const std::string& host);

struct ServerLimits {
    unsigned threads = 4;
    unsigned connections = 256;
    unsigned idle_seconds = 10;
};

class HttpServer {
  public:
    explicit HttpServer(const Callbook& callbook);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts answering; false with `error` set when the address cannot be taken.
    bool start(const Listen& where, const ServerLimits& limits, std::string& error);
    // The port it listens on.
    int port() const;
    // Stops taking connections, lets the requests in flight finish for up to `grace`, then
    // closes every connection.
    void stop(std::chrono::milliseconds grace);

    // For the library's callbacks.
    const Callbook& callbook() const { return callbook_; }
    std::atomic<int>& in_flight() { return in_flight_; }

  private:
    void work(std::size_t n, std::stop_token stop);
    void stop_daemons();

    const Callbook& callbook_;
    std::vector<MHD_Daemon*> daemons_;  // one per worker thread
    int listener_ = -1;                 // the listening socket the daemons share
    std::vector<std::jthread> workers_;
    std::atomic<bool> quiesce_{false};
    std::atomic<std::size_t> quiesced_{0};
    std::atomic<int> in_flight_{0};
    std::jthread flusher_;  // writes the held access-log lines on a short timer
};

}  // namespace service
