#pragma once
/// Spool files kept in memory for the tests, which can be told to fail: to
/// be made (an unwritable temporary directory), or to hold more than so
/// many bytes (a full disk).

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "base/spool_file.h"

class MemorySpoolFiles : public SpoolFiles {
 public:
  std::unique_ptr<SpoolFile> make(std::string* error) override {
    if (fail_make > 0) {
      --fail_make;
      *error = "/tmp: Permission denied";
      return nullptr;
    }
    ++made;
    return std::make_unique<File>(*this);
  }

  int fail_make = 0;       ///< the next n make() calls fail
  long room = -1;          ///< bytes all the files may hold together; -1: no end
  int made = 0;            ///< files made
  std::atomic<int> alive = 0;  ///< files made and not yet gone
  std::atomic<long> held = 0;  ///< bytes in the files alive
  long most_held = 0;          ///< the most they held at once

 private:
  class File : public SpoolFile {
   public:
    explicit File(MemorySpoolFiles& owner) : owner_(owner) { ++owner_.alive; }
    ~File() override {
      --owner_.alive;
      owner_.held -= static_cast<long>(bytes_.size());
    }
    bool append(std::string_view bytes, std::string* error) override {
      const long size = static_cast<long>(bytes.size());
      if (owner_.room >= 0 && owner_.held + size > owner_.room) {
        *error = "/tmp: No space left on device";
        return false;
      }
      bytes_.append(bytes);
      owner_.held += size;
      owner_.most_held = std::max(owner_.most_held, owner_.held.load());
      return true;
    }
    long read(std::uint64_t offset, char* into, std::size_t size, std::string*) override {
      if (offset >= bytes_.size()) return 0;
      const std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
      std::memcpy(into, bytes_.data() + offset, n);
      return static_cast<long>(n);
    }

   private:
    MemorySpoolFiles& owner_;
    std::string bytes_;
  };
};
