// The real service started as a process on an ephemeral port, and the clients that drive it:
// curl for the requests, xmllint and Python's json module to read the answers.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace service_test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The standard output of a shell command line; `status` its exit status.
inline std::string shell(const std::string& command, int* status = nullptr) {
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A shell word of `s`.
inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class RunningServer {
  public:
    // Starts `guiaradio-data serve --listen 127.0.0.1:0 ARGS...`, its standard error into `log`;
    // waits for the line that names its port.
    RunningServer(const std::vector<std::string>& args, const std::filesystem::path& log,
                  const std::string& listen = "127.0.0.1:0")
        : log_(log) {
        std::vector<std::string> argv = {GUIARADIO_DATA, "serve", "--listen", listen};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            FILE* err = std::fopen(log.c_str(), "w");
            ::dup2(::fileno(err), 2);
            std::vector<char*> v;
            for (auto& a : argv) v.push_back(a.data());
            v.push_back(nullptr);
            ::execv(v[0], v.data());
            _exit(127);
        }
        const std::regex listening(R"(listening on http://[0-9.]+:([0-9]+)/)");
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {  // ended without listening
                pid_ = -1;
                break;
            }
            std::smatch m;
            const std::string text = slurp(log_);
            if (std::regex_search(text, m, listening))
                port_ = std::stoi(m[1]);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~RunningServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string log() const { return slurp(log_); }

    // The body of GET `target`, and its status in `status`.
    std::string get(const std::string& target, int* status = nullptr) const {
        const std::string out = shell("curl -s -g -w '\\n%{http_code}' " + quoted(base() + target));
        const std::size_t nl = out.rfind('\n');
        if (status) *status = std::atoi(out.c_str() + nl + 1);
        return out.substr(0, nl);
    }
    // The text an XPath selects in the XML answer to `target` (namespaces ignored: the path
    // names elements by local-name()).
    std::string xpath(const std::string& target, const std::string& path) const {
        std::string out = shell("curl -s -g " + quoted(base() + target) + " | xmllint --xpath " +
                                quoted(path) + " - 2>&1");
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // A Python expression over the JSON answer `j` to `target`, printed.
    std::string json(const std::string& target, const std::string& expression) const {
        return shell(
            "curl -s -g " + quoted(base() + target) + " | python3 -c " +
            quoted("import json,sys; j=json.load(sys.stdin); print(" + expression + ", end='')"));
    }
    // Sends SIGTERM and returns the exit status (-1 when it did not exit within `seconds`).
    int stop(int seconds) {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < seconds * 100; ++i) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

  private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The element `name` of a document, by its local name.
inline std::string el(const std::string& name) {
    return "string(//*[local-name()='" + name + "'])";
}

}  // namespace service_test
