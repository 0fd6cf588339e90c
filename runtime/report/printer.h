// The printer device: where a listing's bytes go.
//
// The standard printer is the setting GUIARADIO_PRINTER: a path (a file or a device, opened for
// appending and created if missing), or "|command" run through /bin/sh with the bytes on its
// standard input; unset or empty, the file PRN in the current folder. Bytes pass unchanged: the
// device has no buffer of its own, so every write() reaches the system at once.
//
// A failed write is never lost unseen: the error handler gets the system's reason and answers
// retry (true) or abandon (false). After abandon every further write and open fails at once
// without calling the handler again, until the device is closed.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

namespace rt {

// Answers a device error: true retries the failed operation, false abandons.
using DeviceErrorHandler = std::function<bool(std::string_view reason)>;

// The value of GUIARADIO_PRINTER, or "PRN" when it is unset or empty.
std::string standard_printer_setting();

class Printer {
  public:
    // A device named by a setting (see above); opened by open(), not here.
    Printer(std::string setting, DeviceErrorHandler on_error);
    // An already open descriptor (the data tool's standard output or output file); `name` is used
    // in reasons. The descriptor is not closed by this object.
    Printer(int fd, std::string name, DeviceErrorHandler on_error);
    // Closes the device (see close()).
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Opens the device if it is not open. False when opening failed and was abandoned.
    bool open();
    bool is_open() const { return fd_ >= 0; }
    // Writes all of `bytes`, retrying short writes and interrupted calls. False when the write
    // failed and was abandoned (or the device was abandoned before).
    bool write(std::string_view bytes);
    // Binary (raw) mode for a terminal device: output post-processing off so every byte passes
    // unchanged; false restores the device's own settings. Files and pipes need nothing.
    void set_raw(bool raw);
    // Ends the output: closes a file, or closes a pipe and waits for its command. A command that
    // failed (non-zero exit status, killed) is reported to the handler unless the device was
    // already abandoned. False when anything failed.
    bool close();

    // Whether a failure was abandoned, and the system's reason for the last failure.
    bool abandoned() const { return abandoned_; }
    // While the handler runs: whether retrying can help. False for the failures close() finds
    // (the command's exit status, a failed close), where the handler's answer changes nothing.
    bool retry_possible() const { return retry_possible_; }
    const std::string& reason() const { return reason_; }
    const std::string& name() const { return name_; }

  private:
    // Reports a failure to the handler; true when it asks to retry.
    bool fail(std::string reason);
    bool open_once();

    std::string setting_;
    std::string name_;
    DeviceErrorHandler on_error_;
    int fd_ = -1;
    bool owns_fd_ = true;
    pid_t child_ = -1;  // the command of a pipe device
    bool abandoned_ = false;
    bool raw_ = false;
    bool retry_possible_ = true;
    termios saved_modes_{};
    std::string reason_;
};

}  // namespace rt
