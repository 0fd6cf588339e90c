// The held-read registry: the read transactions left open for the operations after them, per
// thread. Internal to the indexed-file service.
//
// Invariants: held reads belong to the thread that made them (a connection is used by one
// thread only), so the registry is thread-local and needs no lock. A file is listed at most once
// and is taken off the list before it is destroyed; ending the held reads ends every listed
// file's read transaction and empties the list.
#pragma once

namespace rt::isam {

// A file whose read transaction can be left open.
class HeldRead {
  public:
    // Ends the file's read transaction (nothing when none is open).
    virtual void end_read() = 0;

  protected:
    ~HeldRead() = default;
};

namespace held_reads {

// Whether reads are held on the calling thread (off by default).
bool on();
// Turns holding on or off for the calling thread; off also ends every held read.
void hold(bool on);
// Lists `file` as holding its read transaction open (once, however often called).
void keep(HeldRead* file);
// Takes `file` off the list (its transaction is ended by the caller, or is gone).
void drop(HeldRead* file);
// Ends every held read of the calling thread.
void end_all();

}  // namespace held_reads
}  // namespace rt::isam
