// serve: the guide as a callbook for logging programs, over HTTP, until SIGTERM or SIGINT.
#include <pthread.h>
#include <signal.h>

#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>

#include "service/callbook.h"
#include "service/http_server.h"
#include "service/open_gate.h"
#include "tools/commands.h"
#include "tools/data_files.h"
#include "tools/options.h"

namespace tools {
namespace {

constexpr std::string_view kHelp =
    "Usage: guiaradio-data serve [--dir D] [--listen ADDR:PORT] [--fields LIST] [--threads N]\n"
    "                            [--country NAME]\n\n"
    "Answers call-sign look-ups of logging programs from the guide in folder D (default: the\n"
    "current folder) over HTTP, until SIGTERM or SIGINT: the HamQTH XML interface (/xml.php),\n"
    "the QRZ XML interface (/xml/current/), callook's JSON (/CALL/json) and its own JSON\n"
    "(/api/v1/operators/CALL, /api/v1/search?q=WORDS, /api/v1/health). The files are read as\n"
    "they are at each request: a change made in guiaradio, or a guide replaced by import or\n"
    "rebuild, is answered by the next one. One line per request goes to standard error.\n"
    "  --listen ADDR:PORT  the address to listen on (default 127.0.0.1:8073; port 0: any free\n"
    "                      one); on a loopback address any user name and password are taken\n"
    "  --fields LIST       the fields shown, by name, comma-separated (default: published =\n"
    "                      call,name,qsl_address,commune,club; also email, web, phone, fax,\n"
    "                      class, expiry, all; birth and licence only by name)\n"
    "  --threads N         worker threads (default 4)\n"
    "  --country NAME      the country the QRZ answers name\n"
    "Exit status: 0 stopped by a signal, 1 the address cannot be taken, 2 usage error.\n";

constexpr std::array kSpecs = {
    OptionSpec{"dir", true},     OptionSpec{"listen", true},  OptionSpec{"fields", true},
    OptionSpec{"threads", true}, OptionSpec{"country", true},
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
    if (!service::is_loopback(listen->host))
        return usage_error(cmd, "--listen: " + listen->host +
                                    " is no loopback address; only loopback is served, where "
                                    "any login is taken");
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

    service::OpenGate gate(wall_clock);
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
    report(cmd, "stopping");
    server.stop(std::chrono::seconds(5));
    return kExitOk;
}

}  // namespace tools
