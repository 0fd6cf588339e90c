// The indexed-file service: fixed-length records in a data file, one key file per key.
//
// Storage: the data file is an SQLite database (table `records`, one typed column per field,
// `pos` the record position; data_file.h); each key file is an SQLite database of (key bytes,
// position); the search index is one more member of the set (index_file.h). Every add, rewrite
// and delete is one transaction over the data file and all its members.
//
// Errors are values: every operation sets error_number()/error_text() (0 and "" on success) and
// none throws. The cursor is a key value plus record position, so writes never invalidate it.
//
// Each reading operation runs in a read transaction of its own, unless held reads are on (see
// hold_reads()); other programs' writes go through between operations.
//
// Key order: as keys.h states it (key bytes compared byte by byte, then record position; a
// record whose components are all blank is left out of that key).
//
// The parts of the implementation (the cursor, the opened files, held reads, writes) are in
// file_impl.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"
#include "runtime/textindex/searched_file.h"

namespace rt {

class IndexedFile;
// The last failure of `file` in words for the user: its name, the folder it is in, and the
// detail of the error.
std::string describe_failure(const IndexedFile& file);

class IndexedFile final : public SearchedFile {
  public:
    // `buffer` is the shared record buffer (layout.record_size bytes) that reads fill and writes
    // take; it must outlive this object. Nothing is opened yet.
    IndexedFile(const FileLayout& layout, void* buffer);
    ~IndexedFile();
    IndexedFile(const IndexedFile&) = delete;
    IndexedFile& operator=(const IndexedFile&) = delete;

    const FileLayout& layout() const override;
    // The DOS name the file was declared with ("GRADIO.DAT").
    const std::string& name() const;
    // Folder of the data and key files; the current directory unless set before open().
    void set_directory(const std::filesystem::path& dir);
    // That folder as set ("" for the current directory).
    const std::filesystem::path& directory() const;

    // Opens the data file and every key file; creates nothing. While open, the file holds the
    // folder's in-use lock shared (see folder_lock.h), so the data tool knows it is in use. Errors:
    // 2 data file missing, 38 a key file that is not this key's, 46 a key file missing or stale. A
    // data file that cannot be written opens read-only (writes then fail with 5). On 46 the data
    // file stays open so that build_keys() can follow.
    void open();
    // Re-creates every key file from the data file (each written aside, renamed into place) and
    // leaves the file open. 40 if a unique key holds a value twice (key files then unchanged).
    // When another program was rebuilding the keys meanwhile, this one waits for it and builds
    // nothing if the keys are sound after that.
    void build_keys();
    // Called when open() or build_keys() finds another program rebuilding or installing the
    // folder's files, before it waits for that program to finish (to say why it waits).
    void set_wait_notice(std::function<void()> notice);
    // Whether open() takes the folder's in-use lock (the default). A reader that never writes and
    // follows replaced files, the callbook service, opens without it: the data tool's replacing
    // commands then need no --force while it runs, and install under it as they do for nobody.
    void set_holds_in_use(bool holds);
    void close();
    bool is_open() const;

    int error_number() const;
    const std::string& error_text() const;  // empty after success
    // A longer explanation of the last failure for logs and tools (file, reason); may be empty.
    const std::string& error_detail() const;

    // --- Key order and the cursor (key numbers count from 1 in declaration order) ---
    // At the start: next() gives the first entry, previous() the last.
    void set_start(int key);
    // At the key value in the buffer: next() gives the first entry >= value,
    // previous() the last entry < value.
    void set_at_value(int key);
    // At (key value in the buffer, position): next() gives the first entry >= (value, pos),
    // previous() the last entry <= (value, pos); so an existing entry is given by either.
    void set_at_value_pos(int key, std::int32_t pos);
    // Read the following / preceding entry of the current order into the buffer. Past the end:
    // error 33, buffer and cursor unchanged.
    void next();
    void previous();
    // Whether nothing follows / precedes the cursor in the current order (true on an empty key,
    // and at once after reading the last / first entry).
    bool eof();
    bool bof();
    // Moves the cursor back so that next() gives the entry last read again (only n == -1 is
    // used); without an entry last read it does nothing.
    void skip(int n);

    // --- The reads of one piece of work ---
    // Each operation that reads runs in a read transaction, begun at its first read. By default
    // the operation ends it. With held reads on (for the calling thread) it stays open for the
    // operations after it, on this file and the others, until end_held_reads(): the reads of
    // one key's work then share one transaction and one look for replaced files. A program that
    // turns it on calls end_held_reads() whenever it is about to wait (its console's wait
    // hook), so that no lock is held while the user reads the screen. A write ends every held
    // read of its thread before it begins; close() ends the file's own.
    static void hold_reads(bool on);
    static void end_held_reads();
    // Whether another program replaced the data file or the current key's file since they were
    // opened: what the next read would follow, had it no held transaction to go on in.
    bool replaced() const;

    // --- Ordered scans, for batch work such as listings (the screens use the cursor) ---
    // Starts reading key `key`'s records in key order: from its first entry, or with
    // `from_value` from the first entry >= the key value in the buffer (as set_at_value). Only
    // the fields numbered in `fields` (indices into the layout's fields) are read into the
    // buffer; the others keep what they held. Records come in chunks, each read by one
    // statement in a read transaction of its own, so no lock is held between two calls (a
    // listing may wait on its printer). A read transaction left open by earlier reads, and every
    // read held by this thread (see hold_reads()), is ended first. The cursor is not moved. A write
    // between two calls is no harm: the scan goes on after the entry it read last. close() or
    // another scan_start() ends the scan.
    void scan_start(int key, bool from_value, std::vector<int> fields);
    // The same records in the same order as scan_start(), read in file order and put in key
    // order by a sort (runtime/bulk/sorted_scan.h): quicker where the records are not in key
    // order and the scan reads much of the file. With `from_value`, only the records whose
    // first `same_components` key components are the value's. No lock is held between two
    // calls; the records are read by the first scan_next(), so a write after it is not seen.
    void sorted_scan_start(int key, bool from_value, std::vector<int> fields,
                           int same_components = 0);
    // The records sorted_scan_start() gives, read the quicker way for their number
    // (runtime/bulk/scan_choice.h): by the sort, as scan_start() reads them, or so by a few
    // threads at once for a large range (runtime/bulk/parallel_scan.h).
    void range_scan_start(int key, bool from_value, std::vector<int> fields,
                          int same_components = 0);
    // Reads the scan's next record into the buffer and makes it current; false at the end
    // (error 33) or when the read failed (its error set).
    bool scan_next();
    // Ends a scan before its end (a listing interrupted): what reads ahead for it stops.
    void scan_end();

    // Reads the record at `pos` into the buffer and makes it current (the cursor is not moved).
    // pos 0 reads nothing, leaves no current record and is not an error; a missing record is 35.
    void get(std::int32_t pos);
    // Position of the current record (last read, or last added); 0 when there is none.
    std::int32_t position() const;

    // Fills the buffer: 0 blanks and zeros, -1 lowest values, +1 highest values.
    void clear(int direction = 0);

    // Writes (each one transaction over data and key files). add() makes the new record current;
    // rewrite() and remove() act on the current record (30 when there is none); remove() leaves
    // no current record. 40 on a duplicate unique key, with the file unchanged; 5 read-only.
    void add();
    void rewrite();
    void remove();

    // Keeps the pages of a key in memory while a list runs (`share` of memory it may take).
    void cache_on(int key, double share);
    void cache_off(int key);
    // Memory the file's page caches hold now, in bytes (for tools and tests of the cache).
    std::int64_t cache_bytes() const;

    // Number of records in the data file (for tools and tests).
    std::int64_t record_count();

    // Runs `read` as one of the file's reads (the file open with usable key files and search
    // index, inside a read transaction as other reads take it) with the connection and the schema
    // the search index is attached as; its outcome becomes the file's error and is returned. 42
    // when the layout has no search. For the search engine (text_search.h).
    Status search_read(
        const std::function<Status(sqlite3* db, const std::string& schema)>& read) override;

    // Implementation detail; public so the service's own tools can reach it.
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
