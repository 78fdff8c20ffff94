#pragma once
/// The error codes every file operation sets (0 on success) and their texts.

#include <string_view>

/// Error codes of the file operations.
namespace file_error {
constexpr int none = 0;
constexpr int file_not_found = 2;      ///< "FILE NOT FOUND"
constexpr int access_denied = 5;       ///< "ACCESS DENIED"
constexpr int not_available = 33;      ///< "RECORD NOT AVAILABLE"
constexpr int not_found = 35;          ///< "RECORD NOT FOUND"
constexpr int duplicate_key = 40;      ///< "CREATES DUPLICATE KEY"
constexpr int not_our_file = 46;       ///< "NOT A QUORVESTA DATA FILE"
constexpr int damaged = 47;            ///< "DATA FILE IS DAMAGED"
constexpr int bad_position = 48;       ///< "POSITION NOT OF THIS FILE"
constexpr int in_use = 49;             ///< "FILE IN USE BY ANOTHER PROGRAM"
constexpr int disk_full = 90;          ///< "DISK FULL"
constexpr int disk_failure = 91;       ///< "DISK READ OR WRITE FAILED"
constexpr int snapshot_failed = 92;    ///< "SNAPSHOT NOT MADE"
}  // namespace file_error

/// The text of an error code ("" for 0).
std::string_view file_error_text(int code);
