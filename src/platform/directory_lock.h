#pragma once
/// One running program per data directory.
///
/// The tables hold record positions between key presses and every copy of
/// the program keeps its own picture of the files, so two copies working on
/// the same files would act on records the other has moved or deleted. The
/// program therefore holds an exclusive advisory lock on its data directory
/// for as long as it runs. The lock is flock() on the directory itself: no
/// file is added, SQLite's own locks (fcntl byte ranges on the data files)
/// are a different kind and never meet it, so the sqlite3 shell and backup
/// tools can still read the files, and the kernel lets it go when the
/// program ends, however it ends. The descriptor is close-on-exec, so a
/// printer command the program starts never inherits it.

#include <string>

class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  /// Takes the lock on `dir` without waiting. False with `error` set when
  /// another process holds it (naming its process id when the system tells)
  /// or the directory cannot be opened.
  bool acquire(const std::string& dir, std::string* error);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

/// The process that holds a flock() on the file or directory with this
/// device and inode, from /proc/locks; 0 when unknown.
long flock_holder(unsigned long long device, unsigned long long inode);
