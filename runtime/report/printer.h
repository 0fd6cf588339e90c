// The printer device: where a listing's bytes go.
//
// The standard printer is the setting GUIARADIO_PRINTER: a path (a file or a device, opened for
// appending and created if missing), or "|command" run through /bin/sh with the bytes on its
// standard input; unset or empty, the file PRN in the current folder. Bytes pass unchanged.
// write() hands its bytes to the system at once; put() collects them in a buffer of 64 KB that
// is handed over when full and by flush(), write() and close().
//
// Writes never block the program: a device it opens is non-blocking, and while the device takes
// nothing the write waits on it and on the keyboard together (see PrinterWatch). When nothing
// has been taken for the timeout (GUIARADIO_PRINTER_TIMEOUT seconds, 10 by default), the error
// handler is told that the printer is not taking data: retry waits again. A key that ends the
// output (Ctrl-Esc) seen while a write waits asks the listing to end at its page end
// (end_asked()): the write goes on, since the printer may be slow but taking data. A second one
// abandons the output at once.
//
// A failed write or open is never lost unseen: the error handler gets the reason (the system's,
// and for a command its exit status and the first line it wrote to standard error) and answers
// retry (true) or abandon (false). A failed write drops the device, so retry opens it again: a
// new open, or a new command, which takes the rest (what a reader that left had not read is
// lost). A command that fails at its end is run again on retry with every byte it was given
// (kept in an unnamed temporary file; when that cannot be kept, retrying cannot help). After
// abandon every further write and open fails at once without calling the handler again, until
// the device is closed; a command still running then is ended with its process group.
//
// A path that turns out to be one of the protected files (protect()) or the program's own
// terminal is refused before any byte is written; retrying cannot help there.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

// Answers a device error: true retries the failed operation, false abandons.
using DeviceErrorHandler = std::function<bool(std::string_view reason)>;

// The keyboard watched while a write waits for the printer.
struct PrinterWatch {
    // Waits until a key is waiting (true), `fd` is ready for `events`, or `timeout_ms` passes.
    std::function<bool(int fd, short events, int timeout_ms)> wait;
    // Handles the keys that are waiting; true when they end the listing (Ctrl-Esc).
    std::function<bool()> take_keys;
};

// The value of GUIARADIO_PRINTER, or "PRN" when it is unset or empty.
std::string standard_printer_setting();
// The printer timeout in milliseconds: GUIARADIO_PRINTER_TIMEOUT in seconds (a positive number,
// fractions allowed), 10 seconds when it is unset or not such a number.
int printer_timeout_ms();
// A reader that goes away must show as a failed write (EPIPE), never end the program: both
// programs call this once at start.
void ignore_broken_pipes();

class Printer {
  public:
    // A device named by a setting (see above); opened by open(), not here.
    Printer(std::string setting, DeviceErrorHandler on_error);
    // An already open descriptor (the data tool's standard output or output file); `name` is used
    // in reasons. The descriptor is not closed by this object.
    Printer(int fd, std::string name, DeviceErrorHandler on_error);
    // Closes the device without asking anything (see close()); a command still running is left
    // to end on its own and reaped later, unless the output was abandoned.
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Names the protected file (one the listing must never land in: the guide's data, key and
    // lock files, its journals, ...) that a path setting is or would write, by any spelling or
    // link; empty when it is none. It must only look at the files, never open them.
    using ProtectedFiles = std::function<std::string(const std::filesystem::path& path)>;
    void protect(ProtectedFiles which);
    // The keyboard to watch while a write waits; without one a write waits on the device alone.
    void watch(PrinterWatch w);

    // Opens the device if it is not open. False when opening failed and was abandoned.
    bool open();
    bool is_open() const { return fd_ >= 0; }
    // Hands what put() collected and then all of `bytes` to the device. False when the write
    // failed and was abandoned (or the device was abandoned before).
    bool write(std::string_view bytes);
    // Collects `bytes`; hands the buffer over first when they would not fit. False as write().
    bool put(std::string_view bytes);
    // Hands what put() collected to the device. False as write().
    bool flush();
    // Whether the device is a character device that prints as it receives (flushed at page ends).
    bool prints_as_received() const { return char_device_; }
    // Binary (raw) mode for a terminal device: output post-processing off so every byte passes
    // unchanged; false restores the device's own settings. Files and pipes need nothing.
    void set_raw(bool raw);
    // Ends the output: flushes, closes a file, or closes a pipe and waits for its command (with
    // the keyboard watched and the timeout, as a write waits). A command that failed (non-zero
    // exit status, killed) is reported to the handler unless the device was already abandoned;
    // retry runs it again. False when anything failed.
    bool close();

    // The user asks to end the output (Ctrl-Esc): the first time, end_asked() turns true and the
    // device goes on taking what it is given, so that the listing can end at its page end; the
    // second time, the output is abandoned at once (interrupted()).
    void ask_to_end();
    bool end_asked() const { return end_asked_; }

    // Whether a failure was abandoned, and the reason for the last failure.
    bool abandoned() const { return abandoned_; }
    // Whether the user abandoned the output from the keyboard (a second Ctrl-Esc).
    bool interrupted() const { return interrupted_; }
    // While the handler runs: whether retrying can help. False for a failed close, for a
    // command that failed at its end when its bytes could not be kept, and for a refused path.
    bool retry_possible() const { return retry_possible_; }
    const std::string& reason() const { return reason_; }
    const std::string& name() const { return name_; }

  private:
    // Reports a failure to the handler; true when it asks to retry.
    bool fail(std::string reason);
    bool open_once();
    // Why the opened descriptor must not be written; empty when it may.
    std::string refusal() const;
    // Hands `bytes` to the device, waiting and retrying as described above.
    bool send(std::string_view bytes);
    // Waits until the device can take bytes; false when the output was abandoned meanwhile.
    bool wait_ready();
    // Drops the device after a failed write; returns the reason to show.
    std::string drop(int error);
    // Waits for the pipe's command to end; empty when it ended with status 0, else why not.
    // patience_ms >= 0: waits that long at most, silently, and moves a command still running to
    // left_; -1: wait_for_command().
    std::string end_command(int patience_ms);
    // Waits with the keyboard watched and asks after the timeout; a command given up on is
    // ended with its process group.
    std::string wait_for_command();
    // Why the command that ended with `status` (minus an errno: could not be waited for) failed.
    std::string ended_command(int status);
    // The first line the command wrote to its standard error, read once it has ended.
    std::string command_words();
    // The commands in left_: ended with their process groups after an abandon, otherwise left
    // to end on their own.
    void release_commands();
    // A new command's run: what it is given is kept from now on (job_).
    void start_job();
    // Adds bytes the command took to what is kept.
    void keep(std::string_view bytes);
    // Starts the command again and hands it what was kept, then closes its pipe. False when
    // that was abandoned.
    bool run_again();

    std::string setting_;
    std::string name_;
    DeviceErrorHandler on_error_;
    PrinterWatch watch_;
    ProtectedFiles protected_;
    std::string buffer_;
    int timeout_ms_;
    int fd_ = -1;
    bool owns_fd_ = true;
    bool char_device_ = false;
    pid_t child_ = -1;         // the command of a pipe device
    int child_err_ = -1;       // the file that takes the command's standard error
    std::vector<pid_t> left_;  // commands not waited for: their pipe broke while they ran
    int job_ = -1;             // the unnamed file that keeps what the command was given
    off_t job_size_ = 0;
    bool job_kept_ = false;   // job_ holds every byte the command took
    bool replaying_ = false;  // run_again() is handing over what was kept
    bool abandoned_ = false;
    bool interrupted_ = false;
    bool end_asked_ = false;
    bool raw_ = false;
    bool retry_possible_ = true;
    termios saved_modes_{};
    std::string reason_;
};

}  // namespace rt
