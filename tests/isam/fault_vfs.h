// A fault-injecting SQLite VFS for tests: it wraps the default VFS, counts the writes, syncs,
// truncates and deletes made while armed, and at the Nth one exits the process, loses every write
// not yet synced and exits (a power cut), or fails it with an I/O error (once).
#pragma once

namespace faultvfs {

enum class Mode {
    Count,      // only count
    Exit,       // _exit(kFaultExit) before the Nth operation: the process dies
    PowerLoss,  // writes are held until synced; at the Nth operation every unsynced write is
                // lost and the disk stops: that and all later changes fail and do nothing
    IoError,    // the Nth operation fails with an I/O error and does nothing
};

constexpr int kFaultExit = 42;

// Makes the fault VFS the default for connections opened from now on.
void install();
// Makes the original VFS the default again (connections through the fault VFS must be closed).
void uninstall();
void arm(Mode mode, int n);
void disarm();
// Whether syncs reach the disk (default true). The modes above model what a crash keeps by
// themselves, so fault tests switch real syncs off to run quickly.
void set_real_sync(bool on);
// Operations counted since arm().
int count();
// Whether the Nth operation was reached (IoError mode).
bool fired();

}  // namespace faultvfs
