// The tmux harness. Each session has its own server socket (-L), named after the process and a
// counter, so tests running side by side never meet; the destructor kills that server.
#include "tmux_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "runtime/console/colour_map.h"
#include "runtime/core/cp850.h"

// Drives a terminal program inside a detached tmux server by starting a short-lived tmux client
// for each request. run() forks the client, collects its output and reduces its wait status to one
// number; TmuxSession::tmux() puts the session's socket in front of the arguments and passes them
// on. Keys go out through send-keys and the screen comes back as capture-pane text, which
// parse_styled() turns into cells when colours matter. The waits repeat such a query until it
// holds or time runs out. For DemoGuideTest, make_demo() prepares the folder that start() then
// runs in, and TearDown() ends the session before deleting it.
extern char** environ;

namespace e2e {

namespace {

// Atomic, so sessions created on different threads of one process still get different socket
// names.
std::atomic<int> g_counter{0};

// The prefix length bounds the comparison, so the prefix needs no terminator; a shorter `s` stops
// it at its own null and does not match.
bool starts_with(const char* s, std::string_view prefix) {
    return std::strncmp(s, prefix.data(), prefix.size()) == 0;
}

// This process's environment without tmux's own variables (a test run from inside tmux must
// not talk to the user's server), in a UTF-8 locale.
std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The "=" is part of each prefix, so only these exact names are dropped: TMUX_TMPDIR, for
        // one, is still passed on.
        if (starts_with(*e, "TMUX=") || starts_with(*e, "TMUX_PANE=") || starts_with(*e, "LANG=") ||
            starts_with(*e, "LC_ALL="))
            continue;
        env.emplace_back(*e);
    }
    // The old values were skipped above, so each name occurs once. LC_ALL also outranks any other
    // LC_ variable that was copied.
    env.emplace_back("LANG=C.UTF-8");
    env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The SGR codes that set or clear one attribute.
struct SgrFlag {
    int code;
    bool StyledCell::*field;
    bool on;
};
// An attribute takes two rows, one to set and one to clear it. apply_sgr() looks here first, so a
// code listed here does not reach its colour branches.
constexpr SgrFlag kSgrFlags[] = {
    {1, &StyledCell::bold, true},    {4, &StyledCell::underline, true},
    {5, &StyledCell::blink, true},   {7, &StyledCell::reverse, true},
    {22, &StyledCell::bold, false},  {24, &StyledCell::underline, false},
    {25, &StyledCell::blink, false}, {27, &StyledCell::reverse, false},
};

// Applies the parameters of one SGR sequence (CSI ... m) to `style`.
void apply_sgr(const std::vector<int>& p, StyledCell& style) {
    // Parameters act from left to right on the style so far: {0, 1, 38, 5, 196} resets everything,
    // sets bold, then makes the foreground palette colour 196.
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        bool flag = false;
        for (const SgrFlag& f : kSgrFlags) {
            if (f.code == v) {
                style.*f.field = f.on;
                flag = true;
            }
        }
        if (flag) continue;
        if (v == 0) {
            style = StyledCell{};
        } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? style.fg : style.bg) = p[k + 2];
            // Steps over the 5 and the palette number. Otherwise the 5 would be read as blink and
            // the number as a code of its own.
            k += 2;
        } else if (v == 39) {
            style.fg = -1;
        } else if (v == 49) {
            style.bg = -1;
        } else if (v >= 30 && v <= 37) {
            style.fg = v - 30;
        } else if (v >= 40 && v <= 47) {
            style.bg = v - 40;
        } else if (v >= 90 && v <= 97) {
            // The bright colours follow the eight normal ones in the palette, so 91 becomes 9, as
            // 31 becomes 1.
            style.fg = v - 90 + 8;
        } else if (v >= 100 && v <= 107) {
            style.bg = v - 100 + 8;
        }
    }
}

}  // namespace

std::vector<std::vector<StyledCell>> parse_styled(std::string_view s) {
    // Starts with one row and adds one at each newline, so text ending in a newline yields an
    // empty last row: "a\nb\n" gives three rows.
    std::vector<std::vector<StyledCell>> rows(1);
    // Kept outside the loop and not reset at a newline, because a style holds until a later
    // sequence changes it, even on the next row.
    StyledCell style;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == '\n') {
            rows.emplace_back();
            ++i;
        } else if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < s.size() && (s[j] == ';' || (s[j] >= '0' && s[j] <= '9'))) ++j;
            // Only sequences ending in "m" change the style. Other CSI sequences with plain
            // numeric parameters are skipped without producing a cell.
            if (j < s.size() && s[j] == 'm') {
                std::vector<int> p;
                std::istringstream in(std::string(s.substr(i + 2, j - i - 2)));
                // An empty parameter counts as 0, and so does an empty list: "ESC[m" must reset
                // the style just as "ESC[0m" does.
                for (std::string f; std::getline(in, f, ';');)
                    p.push_back(f.empty() ? 0 : std::stoi(f));
                if (p.empty()) p.push_back(0);
                apply_sgr(p, style);
            }
            // Moves past the final byte. For a sequence cut off by the end of the text, j is
            // already s.size(), so the loop ends.
            i = j + 1;
        } else {
            // The lead byte gives the length of the UTF-8 character, so its bytes share one cell:
            // 0xC3 starts two bytes, 0xE2 three.
            const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            StyledCell c = style;
            c.glyph = std::string(s.substr(i, len));
            rows.back().push_back(c);
            i += len;
        }
    }
    return rows;
}

// Only the two colours and blink are compared; the glyph, bold, reverse and underline have no
// effect on the result.
bool shows_attr(const StyledCell& cell, unsigned char attr) {
    const rt::TerminalStyle want = rt::terminal_style(attr, rt::ColourDepth::Palette256);
    return cell.fg == want.fg && cell.bg == want.bg && cell.blink == want.blink;
}

RunResult run(const std::vector<std::string>& argv) {
    RunResult r;
    int fds[2];
    if (argv.empty() || ::pipe(fds) != 0) return r;
    // The argument and environment arrays are built before the fork, so the child need not
    // allocate memory between fork and exec. They hold pointers into `argv` and `env`, which must
    // stay unchanged until then, and each ends with the null pointer that exec requires.
    std::vector<std::string> env = child_environment();
    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execvpe(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    // Reads to the end of the output before waiting: a child that fills the pipe would block for
    // ever if the parent waited first. The end comes only when every copy of the write end is
    // closed, which is why the parent has just closed its own, and why a background process that
    // keeps the child's output open holds up this loop.
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives its own code, a death by signal 128 plus its number: signal 9 gives 137.
    // A program that could not be executed shows up as 127, from the child's _exit().
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

bool tmux_available() {
    // Without tmux on the PATH the child exits with 127, so this gives false rather than an error.
    return run({"tmux", "-V"}).status == 0;
}

std::string make_temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gr-e2e-XXXXXX").string();
    // mkdtemp() replaces the X's inside the string itself, so afterwards `tmpl` holds the name of
    // the folder it created.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    return tmpl;
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    // The error_code form reports a failed removal in `ec`, which is ignored, instead of throwing;
    // this matters because a destructor calls it.
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TmuxSession::TmuxSession(const std::string& command, const Options& o) {
    socket_ = "gr-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter++);
    dir_ = make_temp_dir();
    const std::string conf = dir_ + "/tmux.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tmux reads it. remain-on-exit keeps the dead pane, which wait_exit() and a last
    // screen() depend on.
    std::ofstream(conf) << "set -s extended-keys on\n"
                           "set -sg escape-time 25\n"
                           "set -g default-terminal xterm-256color\n"
                           "set -g remain-on-exit on\n"
                           "set -g status off\n";
    // -f is an option of tmux itself and must stand before the new-session command; tmux() adds
    // the socket in front of it.
    std::vector<std::string> args = {"-f",
                                     conf,
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "t",
                                     "-x",
                                     std::to_string(o.cols),
                                     "-y",
                                     std::to_string(o.rows),
                                     "-c",
                                     o.cwd.empty() ? dir_ : o.cwd,
                                     "env",
                                     "LANG=C.UTF-8",
                                     "LC_ALL=C.UTF-8"};
    // These follow the locale settings, so a test can override them: env applies its assignments
    // in order and the last one wins. The first argument without "=", here sh, is the program env
    // starts.
    for (const auto& e : o.env) args.push_back(e);
    args.insert(args.end(), {"sh", "-c", command});
    const RunResult r = tmux(args);
    if (r.status != 0) {
        // The destructor does not run for an object whose constructor throws, so the folder has to
        // be removed here.
        remove_tree(dir_);
        throw std::runtime_error("tmux new-session failed: " + r.out);
    }
}

TmuxSession::~TmuxSession() {
    // The server goes first, so that the program is told to end before its folder is deleted.
    tmux({"kill-server"});
    remove_tree(dir_);
}

RunResult TmuxSession::tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_});
    return run(args);
}

// A lone ESC is told from the start of a key sequence by the pause after it, so whatever
// follows an Escape is held back as a person's next key press would be: ESC and another ESC
// within the program's escape delay (25 ms) are Alt-Esc, that is Ctrl-Esc.
void TmuxSession::space_after_escape() {
    if (!after_escape_) return;
    const auto since = std::chrono::steady_clock::now() - escape_sent_;
    const auto gap = std::chrono::milliseconds(kEscapeGapMs);
    // Sleeps only for what is left of the gap: 40 ms after the Escape it waits another 110 of the
    // 150. The flag is then cleared, so later keys go out without delay.
    if (since < gap) std::this_thread::sleep_for(gap - since);
    after_escape_ = false;
}

void TmuxSession::keys(std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        space_after_escape();
        tmux({"send-keys", "-t", "t", std::string(name)});
        if (name == "Escape" || name == "Esc" || name == "C-[") {
            after_escape_ = true;
            // Taken after send-keys has returned, so the time tmux needed to deliver the key does
            // not shorten the gap.
            escape_sent_ = std::chrono::steady_clock::now();
        }
    }
}

void TmuxSession::burst(const std::vector<std::string>& names) {
    // Pauses at most once, before the first name; within the burst, keys follow each other without
    // a gap, even after an Escape.
    space_after_escape();
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

void TmuxSession::type(std::string_view text) {
    space_after_escape();
    // With -l tmux does not look up key names, so "Enter" types five letters instead of pressing
    // the key.
    tmux({"send-keys", "-t", "t", "-l", std::string(text)});
}

std::string TmuxSession::screen(bool colours) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "t"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
}

std::string TmuxSession::row(int n) {
    std::istringstream in(screen());
    std::string line;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

StyledCell TmuxSession::cell(int row, int col) {
    const auto rows = parse_styled(screen(true));
    // Row or column 0 wraps round to a huge unsigned number, so the one bounds check below catches
    // it as well as positions past the end.
    const auto r = static_cast<std::size_t>(row - 1);
    const auto c = static_cast<std::size_t>(col - 1);
    if (r >= rows.size() || c >= rows[r].size()) return StyledCell{};
    return rows[r][c];
}

bool TmuxSession::wait_attr(int row, int col, unsigned char attr, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The cell is checked before the clock, so even a timeout of 0 gets one look and the last
        // sleep is followed by one more. Each round takes a fresh capture.
        if (shows_attr(cell(row, col), attr)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        sleep_ms(25);
    }
}

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& pred, int timeout_ms,
                             bool colours) {
    // The deadline uses the steady clock, so a change of the system time cannot stretch or cut it.
    // The call may overrun it by one pause and one capture.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (pred(screen(colours))) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        sleep_ms(25);
    }
}

bool TmuxSession::wait_for(std::string_view text, int timeout_ms, bool colours) {
    // With colours on, the search runs over the raw capture, escape sequences included, so text
    // that changes colour midway is not found as one piece.
    return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; },
                      timeout_ms, colours);
}

bool TmuxSession::wait_gone(std::string_view text, int timeout_ms) {
    return wait_until([&](const std::string& s) { return s.find(text) == std::string::npos; },
                      timeout_ms);
}

bool TmuxSession::wait_file(const std::string& path,
                            const std::function<bool(const std::string&)>& pred, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // A file that does not exist yet reads as "", so `pred` must be false for empty content if
        // the test is to wait for the file.
        if (pred(read_file(path))) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        sleep_ms(25);
    }
}

void TmuxSession::resize(int cols, int rows) {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

TmuxSession::Cursor TmuxSession::cursor() {
    const RunResult r =
        tmux({"display-message", "-p", "-t", "t", "#{cursor_y} #{cursor_x} #{cursor_flag}"});
    std::istringstream in(r.out);
    Cursor c;
    int flag = 0;
    in >> c.row >> c.col >> flag;
    // tmux counts the cursor position from 0, the harness from 1.
    ++c.row;
    ++c.col;
    c.visible = flag == 1;
    return c;
}

bool TmuxSession::rang_bell() {
    const RunResult r = tmux({"display-message", "-p", "-t", "t", "#{window_bell_flag}"});
    // The answer ends with a newline, so only its start is compared.
    return r.out.rfind("1", 0) == 0;
}

bool TmuxSession::running() {
    const RunResult r = tmux({"display-message", "-p", "-t", "t", "#{pane_dead}"});
    // A failed query also counts as not running, for instance when the server has gone.
    return r.status == 0 && r.out.rfind("0", 0) == 0;
}

int TmuxSession::wait_exit(int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const RunResult r = tmux({"display-message", "-p", "-t", "t",
                                  "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}:"});
        // The format ends in a colon so that the newline stays out of the last field; otherwise an
        // empty signal would look set. "1:3::" gives 3, and "1::9:" gives 137.
        std::istringstream in(r.out);
        std::string dead, status, signal;
        std::getline(in, dead, ':');
        std::getline(in, status, ':');
        std::getline(in, signal, ':');
        // The status is set a moment after the pane is marked dead.
        if (r.status == 0 && dead == "1") {
            if (!signal.empty()) return 128 + std::stoi(signal);
            if (!status.empty()) return std::stoi(status);
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
        sleep_ms(25);
    }
}

void DemoGuideTest::make_demo(const std::string& data_tool, int operators) {
    // GTEST_SKIP and the ASSERT macros leave only this function, not the test body that called it,
    // so start() checks for both outcomes itself.
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    dir_ = make_temp_dir();
    std::vector<std::string> argv = {data_tool, "demo", "--dir", dir_};
    if (operators >= 0) {
        argv.push_back("--operators");
        argv.push_back(std::to_string(operators));
    }
    const RunResult demo = run(argv);
    ASSERT_EQ(demo.status, 0) << demo.out;
}

void DemoGuideTest::start(const std::string& command, std::string_view ready,
                          std::vector<std::string> env) {
    if (HasFatalFailure() || IsSkipped()) return;
    TmuxSession::Options o;
    o.cwd = dir_;
    o.env = std::move(env);
    // Stored before the assertion, so TearDown() still ends the session when `ready` does not
    // appear.
    session_ = std::make_unique<TmuxSession>(command, o);
    ASSERT_TRUE(session_->wait_for(ready)) << session_->screen();
}

void DemoGuideTest::TearDown() {
    session_.reset();
    // dir_ is still empty when the test was skipped before a folder was made.
    if (!dir_.empty()) remove_tree(dir_);
}

std::string DemoGuideTest::cells(int row, int col, int len) {
    std::string line = rt::cp850_from_utf8(session_->row(row));
    // Pads a short row, since row() strips trailing blanks, and cuts a long one. For col 3 and len
    // 4 the line becomes 6 bytes and the result is bytes 2 to 5, counted from 0. The cut is made
    // in code page 850 because in UTF-8 a cell may take several bytes.
    line.resize(static_cast<std::size_t>(col - 1 + len), ' ');
    return rt::utf8_from_cp850(
        line.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len)));
}

}  // namespace e2e
