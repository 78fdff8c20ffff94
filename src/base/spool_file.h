#pragma once
/// Spool files: unnamed scratch files that a report is kept in while the
/// screen shows it. Abstract so tests can make them fail to be made or
/// written, as an unwritable temporary directory or a full disk does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// One spool file: bytes appended at its end and read back from anywhere.
/// It has no name on the disk, so it is gone when the object goes, and also
/// when the program ends in any other way.
class SpoolFile {
 public:
  virtual ~SpoolFile() = default;
  /// Appends all of `bytes`; false with `error` set when the file cannot
  /// take them (a full disk).
  virtual bool append(std::string_view bytes, std::string* error) = 0;
  /// Reads up to `size` bytes from `offset` into `into`: how many it read,
  /// fewer only at the end of the file; -1 with `error` set when the read
  /// fails.
  virtual long read(std::uint64_t offset, char* into, std::size_t size, std::string* error) = 0;
};

/// Where spool files are made.
class SpoolFiles {
 public:
  virtual ~SpoolFiles() = default;
  /// A new, empty spool file; null with `error` set when none can be made.
  virtual std::unique_ptr<SpoolFile> make(std::string* error) = 0;
};
