#include "platform/fd_write.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

std::size_t write_fully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done;
    }
    if (n == 0) {
      errno = EIO;
      return done;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::string describe_error(std::string_view what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}
