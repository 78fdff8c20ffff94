/*
 * Writes blocks within a time limit that starts afresh whenever bytes are taken, words errors and
 * waits for messages, and makes temporary files without a name. The functions share no state; the
 * system's reason for a failure travels in errno, so it must be read before another call changes
 * it.
 */
#include "platform/fd_write.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The limit runs from the last bytes taken, not from the call: with a stall of 10 seconds, a
// device taking one byte every 9 seconds never times out.
std::size_t write_fully(int fd, std::string_view bytes, std::chrono::milliseconds stall) {
  using Clock = std::chrono::steady_clock;
  std::size_t done = 0;
  auto last_taken = Clock::now();
  bool said_ready = false;  // the last wait ended with the descriptor writable
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      last_taken = Clock::now();
      said_ready = false;
      continue;
    }
    // A write of nothing sets no errno, so the caller is given one.
    if (n == 0) {
      errno = EIO;
      return done;
    }
    // last_taken stays as it was, so signals do not lengthen the wait.
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return done;
    // A device whose poll says writable while its write still refuses would
    // make this loop spin: it is given a pause between tries instead.
    if (said_ready) {
      const timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_taken + stall - Clock::now());
    if (left.count() <= 0) {
      errno = ETIMEDOUT;
      return done;
    }
    pollfd p{fd, POLLOUT, 0};
    // The cap keeps the count within an int; a longer stall just goes round the loop again.
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) return done;
    said_ready = ready > 0;
  }
  return done;
}

std::string describe_error(std::string_view what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

std::string describe_wait(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  // 1500 gives "1500 ms", 10000 gives "10 seconds".
  if (ms % 1000 != 0) return std::to_string(ms) + " ms";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

std::string temp_directory(const char* tmpdir) { return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp"; }

std::string temp_directory() { return temp_directory(std::getenv("TMPDIR")); }

int unnamed_file(const std::string& directory, int flags) {
  int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | flags, 0600);
  // Other errors, such as a missing directory, are returned without trying a named file.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a name of our own, gone at once.
  std::string pattern = directory + (directory.ends_with('/') ? "" : "/") + "quorvesta-XXXXXX";
  // mkostemp() puts the chosen name into pattern, which unlink() then needs.
  fd = mkostemp(pattern.data(), O_CLOEXEC | flags);
  if (fd >= 0 && unlink(pattern.c_str()) != 0) {
    const int failure = errno;
    close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

int anonymous_temp_file(std::string_view what, std::string* error) {
  const std::string dir = temp_directory();
  const int fd = unnamed_file(dir);
  if (fd < 0) *error = describe_error("cannot make a " + std::string(what) + " in " + dir, errno);
  return fd;
}
