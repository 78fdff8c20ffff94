/*
 * Gets output to its destination in two stages: open chooses where the bytes go, and commit
 * renames a finished temporary file over the target. An Output dropped before a successful commit
 * deletes its temporary in the destructor. The flag owned_ ties these together: it is true only
 * while a temporary name is to be cleaned up, so standard output and devices are neither closed
 * nor unlinked.
 */
#include "command_line/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool holds_database(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[16] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  // The literal's 15 characters and its closing zero make up the 16 bytes compared; a shorter file
  // fails on n.
  return n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

std::string folder_of(const std::string& path) {
  // "a.txt" gives ".", "/a.txt" gives "/" and "out/a.txt" gives "out".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Output::~Output() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  if (owned_ && !write_path_.empty()) ::unlink(write_path_.c_str());
}

bool Output::open(const std::string& path, std::string* error, const std::string& extension, bool open_fd) {
  if (path.empty()) {
    fd_ = STDOUT_FILENO;
    write_path_ = "/dev/stdout";
    return true;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *error = path + ": is a folder";
      return false;
    }
    if (S_ISREG(st.st_mode) && holds_database(path)) {
      *error = path + ": holds a database; output never goes over one";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe is written as it is.
      fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0 && open_fd) {
        *error = path + ": " + std::strerror(errno);
        return false;
      }
      owned_ = false;
      write_path_ = path;
      return true;
    }
  }
  target_ = path;
  for (int n = 0;; ++n) {
    write_path_ = folder_of(path) + "/.quorvesta-" + std::to_string(::getpid()) + "-" + std::to_string(n) + extension;
    // O_EXCL refuses a name that already exists: EEXIST moves on from n = 0 to n = 1 and so forth,
    // while any other error ends the attempt.
    const int fd = ::open(write_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      owned_ = true;
      if (open_fd) {
        fd_ = fd;
      } else {
        ::close(fd);
        ::unlink(write_path_.c_str());  // the printer makes it
      }
      return true;
    }
    if (errno != EEXIST) {
      *error = path + ": " + std::strerror(errno);
      write_path_.clear();
      return false;
    }
  }
}

bool Output::commit(std::string* error) {
  if (target_.empty()) return true;
  if (fd_ >= 0) {
    if (::fsync(fd_) != 0) {
      *error = target_ + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd_);
    fd_ = -1;
  }
  if (::rename(write_path_.c_str(), target_.c_str()) != 0) {
    *error = target_ + ": " + std::strerror(errno);
    return false;
  }
  // After the rename the temporary name is gone, so the destructor has nothing to unlink. On the
  // failures above owned_ stays true and the temporary is removed.
  owned_ = false;
  const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
