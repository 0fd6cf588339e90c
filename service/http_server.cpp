#include "service/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "service/access_log.h"
#include "service/guide_reader.h"
#include "service/mhd_library.h"

namespace service {
namespace {

constexpr std::chrono::milliseconds kLogFlushEvery{100};
// The longest a worker's requests share one read transaction while they keep coming (a write of
// another program waits at most about this long for it), and a worker's longest wait for events.
constexpr std::chrono::milliseconds kHoldReadsAtMost{2};
constexpr int kLongestWaitMs = 100;

// One request from its first line to its end.
struct Exchange {
    HttpServer* server = nullptr;
    std::string target;
    int status = 0;
    std::size_t bytes = 0;
    std::string method, version, client;
    bool headers_seen = false;  // the handler's first call (the header) is behind us
};

std::string client_address(MHD_Connection* c) {
    const MHD_ConnectionInfo* info =
        mhd().MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char host[NI_MAXHOST];
    const socklen_t len =
        info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(info->client_addr, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return host;
}

void* on_uri(void* cls, const char* uri, MHD_Connection*) {
    auto* server = static_cast<HttpServer*>(cls);
    ++server->in_flight();
    auto* x = new Exchange;
    x->server = server;
    x->target = uri ? uri : "";
    return x;
}

MHD_Result on_request(void* cls, MHD_Connection* connection, const char*, const char* method,
                      const char* version, const char*, size_t* upload_size, void** req_cls) {
    auto* server = static_cast<HttpServer*>(cls);
    auto* x = static_cast<Exchange*>(*req_cls);
    if (!x) return MHD_NO;
    if (*upload_size != 0) {  // a body is never needed: read and dropped
        *upload_size = 0;
        return MHD_YES;
    }
    if (x->status != 0) return MHD_YES;
    // The first call comes with the header alone; an answer queued then would make the library
    // close the connection after it (it could not tell where the request ends). The answer is
    // queued at the second call, once the whole request is read, and the connection kept alive.
    if (!x->headers_seen) {
        x->headers_seen = true;
        return MHD_YES;
    }
    x->method = method ? method : "";
    x->version = version ? version : "";
    x->client = client_address(connection);
    const char* authorization = mhd().MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                                  MHD_HTTP_HEADER_AUTHORIZATION);
    Response r = server->callbook().answer(x->method, x->target, x->client,
                                           authorization ? authorization : "");
    x->status = r.status;
    x->bytes = r.body.size();
    MHD_Response* response =
        mhd().MHD_create_response_from_buffer(r.body.size(), r.body.data(), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    mhd().MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.type.c_str());
    mhd().MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    if (!r.authenticate.empty())
        mhd().MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE,
                                      r.authenticate.c_str());
    const MHD_Result queued =
        mhd().MHD_queue_response(connection, static_cast<unsigned>(r.status), response);
    mhd().MHD_destroy_response(response);
    return queued;
}

void on_completed(void*, MHD_Connection*, void** req_cls, MHD_RequestTerminationCode) {
    auto* x = static_cast<Exchange*>(*req_cls);
    if (!x) return;
    const bool idle = --x->server->in_flight() == 0;
    log_request_line(access_line(x->client, static_cast<std::int64_t>(std::time(nullptr)),
                                 x->method.empty() ? "-" : x->method, x->target,
                                 x->version.empty() ? "-" : x->version, x->status, x->bytes),
                     idle);
    delete x;
    *req_cls = nullptr;
}

void on_library_error(void*, const char* format, va_list ap) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, ap);
    std::string line = "guiaradio-data serve: ";
    line += buf;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    write_log_line(line);
}

}  // namespace

std::optional<Listen> parse_listen(std::string_view text, std::string& error) {
    Listen l;
    std::string_view host, port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return error = "'" + std::string(text) + "' is not [ADDRESS]:PORT", std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return error = "'" + std::string(text) + "' is not ADDRESS:PORT", std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    l.host = std::string(host);
    in6_addr a6{};
    in_addr a4{};
    if (l.host != "localhost" && inet_pton(AF_INET, l.host.c_str(), &a4) != 1 &&
        inet_pton(AF_INET6, l.host.c_str(), &a6) != 1)
        return error = "'" + l.host + "' is not a numeric address", std::nullopt;
    int n = 0;
    for (char c : port) {
        if (c < '0' || c > '9' || n > 65535) return error = "bad port", std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (port.empty() || n > 65535)
        return error = "'" + std::string(port) + "' is not a port from 0 to 65535", std::nullopt;
    l.port = n;
    return l;
}

bool is_loopback(const std::string& host) {
    if (host == "localhost") return true;
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return false;
}

HttpServer::HttpServer(const Callbook& callbook) : callbook_(callbook) {}

HttpServer::~HttpServer() {
    stop(std::chrono::milliseconds(0));
}

void HttpServer::work(std::size_t n, std::stop_token stop) {
    MHD_Daemon* d = daemons_[n];
    // The requests this thread answers one after another share one read transaction of the
    // guide: ended whenever nothing is left to answer, and at least every kHoldReadsAtMost.
    GuideReader::hold_between_requests(true);
    const MHD_DaemonInfo* info = mhd().MHD_get_daemon_info(d, MHD_DAEMON_INFO_EPOLL_FD);
    pollfd events{info ? info->epoll_fd : -1, POLLIN, 0};
    auto held_since = std::chrono::steady_clock::now();
    bool quiesced = false;
    while (!stop.stop_requested()) {
        if (quiesce_.load() && !quiesced) {
            // The listening socket, shared by the workers, is closed by stop() once all let go.
            mhd().MHD_quiesce_daemon(d);
            quiesced = true;
            ++quiesced_;
        }
        if (::poll(&events, 1, 0) == 0) {
            GuideReader::end_reads();
            MHD_UNSIGNED_LONG_LONG ms = 0;
            int wait = kLongestWaitMs;
            if (mhd().MHD_get_timeout(d, &ms) == MHD_YES)
                wait = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(ms, kLongestWaitMs));
            ::poll(&events, 1, wait);
            held_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - held_since >= kHoldReadsAtMost) {
            GuideReader::end_reads();
            held_since = std::chrono::steady_clock::now();
        }
        mhd().MHD_run(d);
    }
    GuideReader::hold_between_requests(false);
}

bool HttpServer::start(const Listen& where, const ServerLimits& limits, std::string& error) {
    sockaddr_storage addr{};
    // No thread of the library's own: each worker thread runs a daemon's event loop (work()), the
    // daemons sharing the first one's listening socket.
    unsigned flags = MHD_USE_ERROR_LOG | MHD_USE_EPOLL;
    const std::string host = where.host == "localhost" ? "127.0.0.1" : where.host;
    auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) == 1) {
        a4->sin_family = AF_INET;
        a4->sin_port = htons(static_cast<std::uint16_t>(where.port));
    } else if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) == 1) {
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<std::uint16_t>(where.port));
        flags |= MHD_USE_IPv6;
    } else {
        error = "'" + where.host + "' is not a numeric address";
        return false;
    }
    const unsigned threads = std::max(1U, limits.threads);
    listener_ = -1;
    for (unsigned i = 0; i < threads; ++i) {
        // The connection limit is shared out among the workers.
        const unsigned connections =
            std::max(1U, limits.connections / threads + (i < limits.connections % threads));
        MHD_Daemon* d =
            i == 0 ? mhd().MHD_start_daemon(
                         flags, static_cast<std::uint16_t>(where.port), nullptr, nullptr,
                         &on_request, this, MHD_OPTION_EXTERNAL_LOGGER, &on_library_error, this,
                         MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
                         MHD_OPTION_CONNECTION_LIMIT, connections, MHD_OPTION_CONNECTION_TIMEOUT,
                         limits.idle_seconds, MHD_OPTION_URI_LOG_CALLBACK, &on_uri, this,
                         MHD_OPTION_NOTIFY_COMPLETED, &on_completed, this, MHD_OPTION_END)
                   : mhd().MHD_start_daemon(
                         flags, 0, nullptr, nullptr, &on_request, this, MHD_OPTION_EXTERNAL_LOGGER,
                         &on_library_error, this, MHD_OPTION_LISTEN_SOCKET, listener_,
                         MHD_OPTION_CONNECTION_LIMIT, connections, MHD_OPTION_CONNECTION_TIMEOUT,
                         limits.idle_seconds, MHD_OPTION_URI_LOG_CALLBACK, &on_uri, this,
                         MHD_OPTION_NOTIFY_COMPLETED, &on_completed, this, MHD_OPTION_END);
        if (!d) {
            error = i == 0 ? "cannot listen on " + where.host + ":" + std::to_string(where.port) +
                                 " (in use, or not an address of this machine)"
                           : "cannot start worker " + std::to_string(i + 1);
            stop_daemons();
            return false;
        }
        daemons_.push_back(d);
        if (i == 0) {
            const MHD_DaemonInfo* info = mhd().MHD_get_daemon_info(d, MHD_DAEMON_INFO_LISTEN_FD);
            listener_ = info ? info->listen_fd : -1;
        }
    }
    for (std::size_t i = 0; i < daemons_.size(); ++i)
        workers_.emplace_back([this, i](std::stop_token stop) { work(i, stop); });
    // Under load the access-log lines are held back and written many at a time: written at the
    // latest this long after their request.
    flusher_ = std::jthread([](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock lock(m);
        while (!stop.stop_requested()) {
            wake.wait_for(lock, stop, kLogFlushEvery, [] { return false; });
            flush_log();
        }
    });
    return true;
}

int HttpServer::port() const {
    const MHD_DaemonInfo* info =
        daemons_.empty() ? nullptr
                         : mhd().MHD_get_daemon_info(daemons_[0], MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}

void HttpServer::stop(std::chrono::milliseconds grace) {
    if (daemons_.empty()) return;
    // Each worker lets go of the listening socket in its own loop; then it is closed.
    quiesce_ = true;
    const auto until = std::chrono::steady_clock::now() + grace + std::chrono::seconds(1);
    while (quiesced_.load() < workers_.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (quiesced_.load() == workers_.size() && listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (in_flight_.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers_.clear();  // each is asked to stop, and joined
    stop_daemons();
    flusher_ = {};
    flush_log();
}

void HttpServer::stop_daemons() {
    // The listening socket is the first daemon's: the others let go of it before they stop, so
    // that it is closed once.
    for (std::size_t i = daemons_.size(); i-- > 0;) {
        if (i > 0 || listener_ < 0) {
            mhd().MHD_quiesce_daemon(daemons_[i]);
        }
        mhd().MHD_stop_daemon(daemons_[i]);
    }
    daemons_.clear();
    listener_ = -1;
}

}  // namespace service
