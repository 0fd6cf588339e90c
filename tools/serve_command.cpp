// serve: the guide as a callbook for logging programs, over HTTP, until SIGTERM or SIGINT.
#include <pthread.h>
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>

#include "service/access/add_user.h"
#include "service/access_log.h"
#include "service/callbook.h"
#include "service/http_server.h"
#include "service/session_gate.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data serve [--dir D] [--listen ADDR:PORT] [--fields LIST] [--threads N]\n"
    "                            [--country NAME] [--users FILE] [--key-file FILE]\n"
    "       guiaradio-data serve --users FILE --add-user NAME\n\n"
    "Answers call-sign look-ups of logging programs from the guide in folder D (default: the\n"
    "current folder) over HTTP, until SIGTERM or SIGINT: the HamQTH XML interface (/xml.php),\n"
    "the QRZ XML interface (/xml/current/), callook's JSON (/CALL/json) and its own JSON\n"
    "(/api/v1/operators/CALL, /api/v1/search?q=WORDS, /api/v1/health). The files are read as\n"
    "they are at each request: a change made in guiaradio, or a guide replaced by import or\n"
    "rebuild, is answered by the next one. One line per request goes to standard error.\n"
    "  --listen ADDR:PORT  the address to listen on (default 127.0.0.1:8073; port 0: any free\n"
    "                      one); on a loopback address without --users any user name and\n"
    "                      password are taken, any other address needs --users\n"
    "  --users FILE        the users who may log in, lines name:HASH\n"
    "  --add-user NAME     sets NAME's password in the users file (asked twice on a terminal,\n"
    "                      else the first line of standard input) and ends\n"
    "  --key-file FILE     the secret session keys are signed with (made, mode 0600, when\n"
    "                      missing); copies sharing it take each other's keys. Without it a\n"
    "                      new secret is made at each start\n"
    "  --fields LIST       the fields shown, by name, comma-separated (default: published =\n"
    "                      call,name,qsl_address,commune,club; also email, web, phone, fax,\n"
    "                      class, expiry, all; birth and licence only by name)\n"
    "  --threads N         worker threads (default 4)\n"
    "  --country NAME      the country the QRZ answers name\n"
    "Exit status: 0 stopped by a signal (or the user set), 1 the address, the users file or the\n"
    "key file cannot be used, 2 usage error.\n";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},      OptionSpec{"listen", true},   OptionSpec{"fields", true},
    OptionSpec{"threads", true},  OptionSpec{"country", true},  OptionSpec{"users", true},
    OptionSpec{"add-user", true}, OptionSpec{"key-file", true},
};

std::int64_t wall_clock() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

std::span<const OptionSpec> serve_options() {
    return kSpecs;
}

int serve_command(std::span<const std::string> args) {
    constexpr std::string_view cmd = "serve";
    int exit_code = kExitOk;
    const auto opts = command_options(cmd, args, kSpecs, kHelp, exit_code);
    if (!opts) return exit_code;

    std::string error;
    if (opts->has("add-user")) {
        if (!opts->has("users")) return usage_error(cmd, "--add-user needs --users FILE");
        const std::string name = opts->get("add-user");
        if (!service_access::add_user(opts->get("users"), name, STDIN_FILENO, error)) {
            report(cmd, error);
            return kExitDataProblem;
        }
        report(cmd, "user '" + name + "' set in " + opts->get("users"));
        return kExitOk;
    }
    const auto listen = service::parse_listen(opts->get("listen", "127.0.0.1:8073"), error);
    if (!listen) return usage_error(cmd, "--listen: " + error);
    service::Settings settings;
    if (opts->has("fields")) {
        const auto fields = service::FieldSet::parse(opts->get("fields"), error);
        if (!fields) return usage_error(cmd, "--fields: " + error);
        settings.fields = *fields;
    }
    service::ServerLimits limits;
    if (opts->has("threads")) {
        const std::string v = opts->get("threads");
        unsigned n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || n < 1 || n > 256)
            return usage_error(cmd, "--threads: '" + v + "' is not a number from 1 to 256");
        limits.threads = n;
    }
    settings.country = opts->get("country");
    if (!service::is_loopback(listen->host) && !opts->has("users"))
        return usage_error(cmd, "--listen: " + listen->host +
                                    " is no loopback address: --users FILE is needed, so that "
                                    "only its users may log in");
    settings.dir = opts->get("dir", ".");
    if (!guide_folder(cmd, settings.dir, Needs::Guide)) return kExitDataProblem;

    // SIGTERM and SIGINT are taken by this thread alone: the worker threads start with both
    // blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    struct Unblock {
        sigset_t* set;
        ~Unblock() { pthread_sigmask(SIG_UNBLOCK, set, nullptr); }
    } unblock{&stop_signals};

    std::optional<service_access::UsersFile> users;
    if (opts->has("users")) {
        std::string warning;
        users = service_access::UsersFile::load(opts->get("users"), error, warning);
        if (!users) {
            report(cmd, error);
            return kExitDataProblem;
        }
        if (!warning.empty()) report(cmd, warning);
    }
    if (sodium_init() < 0) {
        report(cmd, "libsodium cannot start");
        return kExitDataProblem;
    }
    std::optional<service_access::SessionKeys> keys;
    if (opts->has("key-file")) {
        keys = service_access::SessionKeys::open(opts->get("key-file"), error);
        if (!keys) {
            report(cmd, error);
            return kExitDataProblem;
        }
    } else {
        service_access::SessionKeys::Secret secret;
        randombytes_buf(secret.data(), secret.size());
        keys.emplace(secret);
    }
    service::SessionGate gate(*keys, std::move(users), wall_clock);
    const service::Callbook callbook(settings, gate, wall_clock);
    service::HttpServer server(callbook);
    if (!server.start(*listen, limits, error)) {
        report(cmd, error);
        return kExitDataProblem;
    }
    const bool v6 = listen->host.find(':') != std::string::npos;
    report(cmd, "listening on http://" + (v6 ? "[" + listen->host + "]" : listen->host) + ":" +
                    std::to_string(server.port()) + "/ (fields " + settings.fields.names() + ")");
    int signal = 0;
    sigwait(&stop_signals, &signal);
    service::flush_log();  // the requests' lines before the line that says so
    report(cmd, "stopping");
    server.stop(std::chrono::seconds(5));
    return kExitOk;
}

}  // namespace tools
