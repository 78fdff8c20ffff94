/*
 * Keeps spooled bytes in unnamed files, one descriptor to each object that `make` returns. Appends
 * go to the end and reads give their own offset, so the two can alternate without seeking. Errors
 * name the directory, as the file has no name.
 */
#include "platform/spool_files.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fd_write.h"

namespace {

class TempSpoolFile : public SpoolFile {
 public:
  TempSpoolFile(int fd, std::string directory) : fd_(fd), directory_(std::move(directory)) {}
  ~TempSpoolFile() override { close(fd_); }
  TempSpoolFile(const TempSpoolFile&) = delete;
  TempSpoolFile& operator=(const TempSpoolFile&) = delete;

  bool append(std::string_view bytes, std::string* error) override {
    if (write_fully(fd_, bytes) == bytes.size()) return true;
    *error = describe_error(directory_, errno);
    return false;
  }

  long read(std::uint64_t offset, char* into, std::size_t size, std::string* error) override {
    std::size_t done = 0;
    // pread may return less than asked, so the loop goes on until `size` bytes or the end of file:
    // with 5 bytes left, a request for 32 gets 5, then 0 ends it.
    while (done < size) {
      const ssize_t n = pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        *error = describe_error(directory_, errno);
        return -1;
      }
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
  }

 private:
  int fd_;
  std::string directory_;
};

}  // namespace

TempSpoolFiles::TempSpoolFiles(const char* directory) : directory_(temp_directory(directory)) {}

std::unique_ptr<SpoolFile> TempSpoolFiles::make(std::string* error) {
  // Appended to only: O_APPEND keeps every write at the end, wherever a
  // read was made from.
  const int fd = unnamed_file(directory_, O_APPEND);
  if (fd < 0) {
    *error = describe_error(directory_, errno);
    return nullptr;
  }
  // The object owns `fd` from here and closes it.
  return std::make_unique<TempSpoolFile>(fd, directory_);
}
