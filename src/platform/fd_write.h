#pragma once
/// Writing to a file descriptor for the printers: whole blocks, through
/// interrupted and short writes, and the text of a failure.

#include <cstddef>
#include <string>
#include <string_view>

/// Writes as much of `bytes` as the descriptor takes and returns how much
/// that was; when it is less than all, errno says why.
std::size_t write_fully(int fd, std::string_view bytes);

/// "what: reason" for the errno value `err`.
std::string describe_error(std::string_view what, int err);
