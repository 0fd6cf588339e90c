// The texts of the error numbers.
#include "runtime/storage/status.h"

#include <utility>

namespace rt {

std::string error_text_of(int number) {
    switch (number) {
        case 0:
            return "";
        case err::kFileNotFound:
            return "FILE NOT FOUND";
        case err::kAccessDenied:
            return "ACCESS DENIED";
        case err::kNoCurrentRecord:
            return "NO CURRENT RECORD";
        case err::kRecordNotAvailable:
            return "RECORD NOT AVAILABLE";
        case err::kRecordNotFound:
            return "RECORD NOT FOUND";
        case err::kInvalidKeyFile:
            return "INVALID KEY FILE";
        case err::kInvalidDataFile:
            return "INVALID DATA FILE";
        case err::kDuplicateKey:
            return "CREATES DUPLICATE KEY";
        case err::kFileNotOpen:
            return "FILE NOT OPEN";
        case err::kBadKeyNumber:
            return "INVALID KEY NUMBER";
        case err::kRebuildKeys:
            return "KEY FILE MUST BE REBUILT";
        case err::kFileExists:
            return "FILE ALREADY EXISTS";
        case err::kIoError:
            return "DISK ERROR";
        case err::kDiskFull:
            return "DISK FULL";
        case err::kFileLocked:
            return "FILE IN USE";
        case err::kFileReplaced:
            return "FILE REPLACED";
        case err::kDamagedFile:
            return "FILE DAMAGED";
        case err::kUndoPending:
            return "UNDO PENDING";
        case err::kNotAFile:
            return "NOT A FILE";
        case err::kPathTooLong:
            return "PATH TOO LONG";
        default:
            return "FILE ERROR";
    }
}

Status make_status(int number, std::string detail) {
    return Status{number, error_text_of(number), std::move(detail)};
}

}  // namespace rt
