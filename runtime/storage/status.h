// The storage rooms' error vocabulary: the outcome of an operation and the error numbers.
//
// Every file of the storage code reports through these and includes nothing above this header.
// The numbers are those the screens test and show (a message is "Error: <text>"), so they are a
// contract: a number, once given, keeps its meaning.
#pragma once

#include <string>

namespace rt {

// Error numbers the screens test or show; other failures use numbers of the service's own.
namespace err {
constexpr int kFileNotFound = 2;         // "FILE NOT FOUND"
constexpr int kAccessDenied = 5;         // "ACCESS DENIED"
constexpr int kNoCurrentRecord = 30;     // "NO CURRENT RECORD"
constexpr int kRecordNotAvailable = 33;  // "RECORD NOT AVAILABLE" (read past either end)
constexpr int kRecordNotFound = 35;      // "RECORD NOT FOUND" (no record at that position)
constexpr int kInvalidKeyFile = 38;      // "INVALID KEY FILE"
constexpr int kInvalidDataFile = 39;     // "INVALID DATA FILE" (not a data file of this layout)
constexpr int kDuplicateKey = 40;        // "CREATES DUPLICATE KEY"
constexpr int kFileNotOpen = 41;         // "FILE NOT OPEN"
constexpr int kBadKeyNumber = 42;        // "INVALID KEY NUMBER"
constexpr int kRebuildKeys = 46;         // "KEY FILE MUST BE REBUILT"
constexpr int kFileExists = 80;          // "FILE ALREADY EXISTS" (whole-file create)
constexpr int kIoError = 90;             // "DISK ERROR" (the system's reason in the detail)
constexpr int kDiskFull = 91;            // "DISK FULL"
constexpr int kFileLocked = 92;          // "FILE IN USE" (locked by another program)
constexpr int kDamagedFile = 93;         // "FILE DAMAGED" (fails its integrity check)
constexpr int kUndoPending = 94;         // "UNDO PENDING" (an interrupted write that cannot be
                                         // rolled back: the folder or file cannot be written)
constexpr int kNotAFile = 95;            // "NOT A FILE" (a folder or device in the file's place)
constexpr int kPathTooLong = 96;         // "PATH TOO LONG" (longer than SQLite takes)
constexpr int kFileReplaced = 97;        // "FILE REPLACED" (by another program, while open)
}  // namespace err

// The outcome of an operation: number and text as IndexedFile reports them (0 and "" on
// success), plus a longer explanation for people (which record, which key, which file).
struct Status {
    int number = 0;
    std::string text;
    std::string detail;
    bool ok() const { return number == 0; }
};

// The text of one of the error numbers ("" for 0, "FILE ERROR" for a number of no name).
std::string error_text_of(int number);
// A failure with its number's text and `detail`.
Status make_status(int number, std::string detail = {});

}  // namespace rt
