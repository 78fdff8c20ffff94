#pragma once
/// Writing to a file descriptor for the printers: whole blocks, through
/// interrupted and short writes, within a bounded wait, and the text of a
/// failure.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

/// How long a printer may take nothing before that is a printer fault: a
/// named pipe whose reader stops reading, a device that stops taking bytes
/// (out of paper, off line), a command that reads nothing of its report and
/// does not end. A printer that is merely slow takes something in that time;
/// one that does not gets the printer prompt, whose Retry waits as long
/// again.
inline constexpr std::chrono::milliseconds kPrinterStall = std::chrono::seconds(10);

/// Writes as much of `bytes` as the descriptor takes and returns how much
/// that was; when it is less than all, errno says why. A descriptor that
/// would block (O_NONBLOCK) is waited for while it takes something at least
/// every `stall`; when it takes nothing for that long, errno is ETIMEDOUT.
std::size_t write_fully(int fd, std::string_view bytes, std::chrono::milliseconds stall = kPrinterStall);

/// "what: reason" for the errno value `err`.
std::string describe_error(std::string_view what, int err);

/// A wait as a person reads it: "10 seconds", "1 second", "250 ms".
std::string describe_wait(std::chrono::milliseconds wait);

/// The directory for temporary files: `tmpdir` (the value of TMPDIR) when
/// it is set and not empty, otherwise /tmp. It is not looked at here; a
/// file made in one that is missing or is no directory fails with its
/// reason.
std::string temp_directory(const char* tmpdir);
std::string temp_directory();  ///< from TMPDIR itself

/// A read-write file of `directory` that has no name there: made with
/// O_TMPFILE where the file system has it, else under a unique name removed
/// at once, so nothing is left behind however the program ends. `flags` are
/// added to the open (O_APPEND). -1 when none can be made, errno set.
int unnamed_file(const std::string& directory, int flags = 0);

/// An unnamed file of the temporary directory; -1 when none can be made,
/// with `error` saying "cannot make a WHAT in DIRECTORY: reason".
int anonymous_temp_file(std::string_view what, std::string* error);
