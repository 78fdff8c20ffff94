/*
 * Takes a non-blocking exclusive flock() on a directory and words the refusal when that fails. The
 * lock lasts as long as the descriptor kept in fd_, which the destructor closes. The holder's
 * process id, looked up in /proc/locks, only adds to the message: when it comes back as 0 the
 * refusal stands without it.
 */
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DirectoryLock::acquire(const std::string& dir, std::string* error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = dir + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The calls below may change errno, so the reason flock() gave is kept first.
    const int e = errno;
    struct stat st {};
    long holder = 0;
    if (::fstat(fd, &st) == 0) holder = flock_holder(st.st_dev, st.st_ino);
    ::close(fd);
    if (e == EWOULDBLOCK) {
      // The directory by its full path: "." says nothing in a message.
      char* real = ::realpath(dir.c_str(), nullptr);
      const std::string shown = real != nullptr ? real : dir;
      std::free(real);
      *error = "the data files in " + shown + " are in use by another copy of the program";
      if (holder > 0) *error += " (process " + std::to_string(holder) + ")";
    } else {
      *error = dir + ": cannot be locked: " + std::strerror(e);
    }
    return false;
  }
  fd_ = fd;
  return true;
}

// /proc/locks lines read
//   "1: FLOCK  ADVISORY  WRITE 4242 fd:01:123456 0 EOF"
// with the device as hexadecimal major:minor and the inode in decimal.
long flock_holder(unsigned long long device, unsigned long long inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream in(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(in >> number >> kind)) continue;
    // A waiter's line has the arrow where a holder's has the kind.
    if (kind == "->") continue;  // a waiter, not a holder
    if (!(in >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
    unsigned int major = 0, minor = 0;
    unsigned long long ino = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &ino) != 3) continue;
    // With "fd:01:123456" the comparison is against major 253, minor 1 and inode 123456.
    if (ino == inode && major == ::major(device) && minor == ::minor(device)) return pid;
  }
  return 0;
}
