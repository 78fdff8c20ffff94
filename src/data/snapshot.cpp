// A snapshot of the open data files: each one copied page by page through
// SQLite's online backup from the engine's own connection (so the copy is a
// data file of ours, marks included, and the pages already in the page cache
// are not read again), into a temporary folder beside the snapshots that
// holds the program's mark first, synced, and renamed to its date and time
// only when every file is whole. A crash at any point leaves at most a
// temporary folder, which the next snapshot removes; the oldest snapshots
// are deleted only after the new one is in place and synced.
//
// The folder is the program's own, and only what the program knows as its
// own is ever deleted from it: a folder under a snapshot's name that holds
// the mark and data files and nothing else (or, made before the mark was
// written, data files of ours and nothing else). A `snapshots` that is a
// symbolic link, not a folder, or cannot be written is refused: nothing
// there is followed, looked into or deleted.

#include "data/snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "base/date.h"
#include "data/engine_impl.h"
#include "data/file_error.h"
#include "data/file_format.h"
#include "data/records.h"
#include "data/sqlite_util.h"

namespace fs = std::filesystem;

namespace {

/// A snapshot being built: "snapshots/.new-XXXXXX".
constexpr const char* kBuilding = ".new-";
/// A snapshot being deleted: ".old-" and its name.
constexpr const char* kRemoving = ".old-";



/// How one copy went: an SQLite code, and its text when it failed.
struct Copied {
  int rc = SQLITE_OK;
  std::string why;
};

/// Copies the file attached as `schema` into a new file at `path`. The copy
/// keeps no journal: a copy that fails is thrown away whole.
Copied copy_file(sqlite3* source, const std::string& schema, const std::string& path, const std::string& vfs) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return {SQLITE_CANTOPEN, std::strerror(errno)};
  ::close(fd);
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(file_uri(path, vfs).c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
  std::string why;
  if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, schema.c_str());
    if (!backup) {
      rc = sqlite3_errcode(copy);
    } else {
      // In one step: the source is read-locked once, for the whole copy.
      const int stepped = sqlite3_backup_step(backup, -1);
      const int finished = sqlite3_backup_finish(backup);
      // A copy stopped by a lock is no error to the finish, but not whole.
      rc = stepped == SQLITE_DONE ? finished : stepped;
    }
    // A lock another program holds is the source's; anything else, the copy's.
    if (rc != SQLITE_OK) why = is_busy(rc) ? sqlite3_errmsg(source) : sqlite3_errmsg(copy);
  } else {
    why = copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
  }
  const int closed = sqlite3_close(copy);
  if (rc == SQLITE_OK && closed != SQLITE_OK) {
    rc = closed;
    why = sqlite3_errstr(closed);
  }
  return {rc, why};
}

/// The file descriptor of an open folder, closed with its owner.
class Folder {
 public:
  explicit Folder(int fd = -1) : fd_(fd) {}
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

/// The folder that holds `path` ("." for a bare name).
std::string parent_of(const std::string& path) {
  const std::string p = fs::path(path).parent_path().string();
  return p.empty() ? "." : p;
}

/// The names in the open folder `fd` ("." and ".." left out); false when it
/// cannot be read.
bool names_in(int fd, std::vector<std::string>* names) {
  const int listed = ::dup(fd);
  if (listed < 0) return false;
  DIR* d = ::fdopendir(listed);
  if (!d) {
    ::close(listed);
    return false;
  }
  ::rewinddir(d);
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  const bool read = errno == 0;
  ::closedir(d);
  return read;
}

/// Reads up to `n` bytes of the file `name` in `dir` (never through a
/// link) into `out`; false when it cannot be opened or read.
bool read_start(int dir, const std::string& name, std::size_t n, std::string* out) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  out->assign(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out->data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  out->resize(got);
  return true;
}

/// Whether the file `name` in `dir` starts as a data file of ours does: the
/// database header, marked with our application and format version.
bool has_our_header(int dir, const std::string& name) {
  std::string h;
  if (!read_start(dir, name, 100, &h) || h.size() < 100) return false;
  auto be32 = [&](std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(h.data() + at);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  return h.compare(0, 16, std::string_view("SQLite format 3\0", 16)) == 0 && be32(68) == kApplicationId &&
         be32(60) == kUserVersion;
}

/// The changes a snapshot makes to its folder's contents, each shown first
/// to the engine's test hook, which may make it fail as the disk would.
class Changes {
 public:
  Changes(int dir, const std::function<bool(const std::string&)>& hook) : dir_(dir), hook_(hook) {}

  bool rename(const std::string& from, const std::string& to) {
    return allowed("rename " + from + " " + to) &&
           ::renameat2(dir_, from.c_str(), dir_, to.c_str(), RENAME_NOREPLACE) == 0;
  }
  /// Deletes the folder `name`, which `snapshot_contents` found to be ours
  /// (or empty): its data files first, the mark after them, the folder
  /// last, so that what a stop part-way leaves is still known as ours.
  /// Looked at again first: it is never deleted if anything else is there.
  bool remove_folder(const std::string& name) {
    if (snapshot_contents(dir_, name) == SnapshotContents::foreign) {
      errno = ENOTEMPTY;
      return false;
    }
    const Folder inside(::openat(dir_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> names;
    if (inside.fd() < 0 || !names_in(inside.fd(), &names)) return false;
    std::sort(names.begin(), names.end());
    std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n != kSnapshotMark; });
    for (const std::string& n : names) {
      if (!allowed("unlink " + name + "/" + n) || ::unlinkat(inside.fd(), n.c_str(), 0) != 0) return false;
    }
    return allowed("rmdir " + name) && ::unlinkat(dir_, name.c_str(), AT_REMOVEDIR) == 0;
  }

 private:
  bool allowed(const std::string& what) {
    if (!hook_ || hook_(what)) return true;
    errno = EIO;
    return false;
  }

  int dir_;
  const std::function<bool(const std::string&)>& hook_;
};

/// Removes what a snapshot stopped part-way left behind: a folder still
/// being built (".new-"), or one being deleted (".old-"), when it is ours
/// (or empty). Returns how many of them could not be removed.
int remove_leftovers(int dir, Changes& changes) {
  std::vector<std::string> names;
  names_in(dir, &names);
  int stuck = 0;
  for (const std::string& name : names) {
    if (!name.starts_with(kBuilding) && !name.starts_with(kRemoving)) continue;
    if (snapshot_contents(dir, name) == SnapshotContents::foreign) continue;
    if (!changes.remove_folder(name)) ++stuck;
  }
  return stuck;
}

/// Deletes the oldest snapshots until `kSnapshotsKept` stay, never `kept`
/// (the one just made, even if a clock set back gave it an older name).
/// Only folders of ours count as snapshots and only they are deleted; each
/// is first renamed out of its name (".old-" before it), and the folder
/// synced, so that a stop part-way never leaves a snapshot's name on a
/// folder with some of its files: the next snapshot finishes the job. A
/// snapshot whose folder cannot be written stays whole under its name.
/// Returns how many could not be deleted; the others are deleted all the
/// same.
int prune(int dir, const std::string& kept, Changes& changes) {
  std::vector<std::string> names;
  names_in(dir, &names);
  std::vector<std::pair<SnapshotOrder, std::string>> found;
  for (const std::string& name : names) {
    SnapshotOrder order;
    if (name == kept || !snapshot_order(name, &order)) continue;
    const SnapshotContents held = snapshot_contents(dir, name);
    if (held == SnapshotContents::marked || held == SnapshotContents::unmarked) found.emplace_back(order, name);
  }
  std::sort(found.begin(), found.end());
  const std::size_t others = kSnapshotsKept - 1;
  if (found.size() <= others) return 0;
  int stuck = 0;
  std::vector<std::string> removing;
  for (std::size_t i = 0; i + others < found.size(); ++i) {
    const std::string& name = found[i].second;
    // Its files could not be deleted: it is not taken out of its name.
    if (::faccessat(dir, name.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || !changes.rename(name, kRemoving + name)) {
      ++stuck;
      continue;
    }
    removing.push_back(kRemoving + name);
  }
  if (removing.empty()) return stuck;
  // No longer under their names, on the disk too, before any file goes.
  ::fsync(dir);
  for (const std::string& name : removing) {
    if (!changes.remove_folder(name)) ++stuck;
  }
  ::fsync(dir);
  return stuck;
}

/// Whether "YYYY-MM-DD_HHMMSS" at the start of `name` (digits checked) is a
/// date and time that a clock can show, from 1970 on: a leap second is
/// allowed.
bool real_date_and_time(const std::string& name) {
  auto number = [&](std::size_t at, std::size_t len) {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (name[i] - '0');
    return v;
  };
  return number(0, 4) >= 1970 && valid_date(number(0, 4), number(5, 2), number(8, 2)) && number(11, 2) <= 23 &&
         number(13, 2) <= 59 && number(15, 2) <= 60;
}

}  // namespace

std::vector<AttachedFile> attached_files(sqlite3* db) {
  std::vector<AttachedFile> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &s, nullptr) != SQLITE_OK) return out;
  Stmt owner(s);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const std::string schema = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const unsigned char* file = sqlite3_column_text(s, 2);
    if (schema == "temp" || !file || !*file) continue;
    out.push_back({schema, fs::path(reinterpret_cast<const char*>(file)).filename().string()});
  }
  return out;
}

std::string snapshot_name(std::time_t when, int n) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d_%H%M%S", &local);
  std::string name = buf;
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

bool snapshot_order(const std::string& name, SnapshotOrder* order) {
  static const char* kShape = "dddd-dd-dd_dddddd";
  const std::size_t len = std::strlen(kShape);
  if (name.size() < len) return false;
  for (std::size_t i = 0; i < len; ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kShape[i] == 'd' ? !digit : name[i] != kShape[i]) return false;
  }
  if (!real_date_and_time(name)) return false;
  order->second = name.substr(0, len);
  order->n = 1;
  if (name.size() == len) return true;
  if (name[len] != '-' || name.size() == len + 1 || name.size() > len + 10) return false;
  long n = 0;
  for (std::size_t i = len + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + (name[i] - '0');
  }
  order->n = n;
  return n >= 2;
}

std::string Engine::snapshot_folder() const {
  if (impl_->snapshots) return *impl_->snapshots;
  return impl_->dir.empty() ? kSnapshotFolder : impl_->dir + "/" + kSnapshotFolder;
}

void Engine::keep_snapshots_in(std::string folder) { impl_->snapshots = std::move(folder); }

SnapshotContents snapshot_contents(int dir, const std::string& name) {
  const Folder inside(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  std::vector<std::string> names;
  if (inside.fd() < 0 || !names_in(inside.fd(), &names)) return SnapshotContents::foreign;
  if (names.empty()) return SnapshotContents::empty;
  bool marked = false;
  for (const std::string& n : names) {
    struct stat st {};
    if (::fstatat(inside.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      return SnapshotContents::foreign;
    }
    if (n == kSnapshotMark) {
      std::string text;
      if (!read_start(inside.fd(), n, kSnapshotMarkText.size() + 1, &text) || text != kSnapshotMarkText) {
        return SnapshotContents::foreign;
      }
      marked = true;
    } else if (layout_named(n) == nullptr) {
      return SnapshotContents::foreign;
    }
  }
  if (marked) return SnapshotContents::marked;
  for (const std::string& n : names) {
    if (!has_our_header(inside.fd(), n)) return SnapshotContents::foreign;
  }
  return SnapshotContents::unmarked;
}

void Engine::on_snapshot_change(std::function<bool(const std::string& change)> hook) {
  impl_->snapshot_hook = std::move(hook);
}

int Engine::snapshot(const std::string& folder, std::string* error, int* not_deleted, std::string* made) {
  auto refuse = [&](const std::string& why) {
    *error = std::string(file_error_text(file_error::snapshot_failed)) + " (" + why + ")";
    return file_error::snapshot_failed;
  };
  if (not_deleted) *not_deleted = 0;
  if (impl_->batch) return refuse("inside a batch");
  if (!impl_->db) return refuse("no data file is open");
  // The copy reads each file in a read transaction of its own.
  impl_->pause_read();
  const std::vector<AttachedFile> files = attached_files(impl_->db);

  // The folder: made when it is missing, else one of ours, never followed.
  if (::mkdir(folder.c_str(), 0755) == 0) {
    if (!fsync_path(parent_of(folder), true)) return refuse(parent_of(folder) + ": " + std::strerror(errno));
  } else if (errno != EEXIST) {
    return refuse(folder + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return refuse(folder + ": " + std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return refuse(folder + ": a symbolic link, not a folder");
  if (!S_ISDIR(st.st_mode)) return refuse(folder + ": not a folder");
  const Folder dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd() < 0) return refuse(folder + ": " + std::strerror(errno));
  if (::faccessat(dir.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return refuse(folder + ": cannot be written (" + std::strerror(errno) + ")");
  }
  Changes changes(dir.fd(), impl_->snapshot_hook);
  int stuck = remove_leftovers(dir.fd(), changes);

  std::string building = folder + "/" + kBuilding + "XXXXXX";
  if (!::mkdtemp(building.data())) return refuse(folder + ": " + std::strerror(errno));
  std::string held = fs::path(building).filename().string();
  // What was built goes, out of a snapshot's name first when it has one.
  auto give_up = [&](int code, const std::string& why) {
    if (!held.starts_with(kBuilding) && changes.rename(held, kRemoving + held)) held = kRemoving + held;
    changes.remove_folder(held);
    if (code == file_error::in_use) {
      *error = why;
      return code;
    }
    return refuse(why);
  };
  // The mark goes in first: whatever a stop leaves in the folder is ours.
  {
    const std::string mark = building + "/" + kSnapshotMark;
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    if (written) written = ::write(fd, kSnapshotMarkText.data(), kSnapshotMarkText.size()) ==
                           static_cast<ssize_t>(kSnapshotMarkText.size());
    if (written) written = ::fsync(fd) == 0;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (!written) {
      ::unlink(mark.c_str());
      ::rmdir(building.c_str());
      return refuse(std::string(kSnapshotMark) + ": " + std::strerror(e));
    }
  }

  for (const AttachedFile& f : files) {
    for (;;) {
      const Copied copied = copy_file(impl_->db, f.schema, building + "/" + f.file_name, impl_->vfs);
      if (copied.rc == SQLITE_OK) break;
      if (!is_busy(copied.rc)) return give_up(file_error::snapshot_failed, f.file_name + ": " + copied.why);
      const std::string text =
          std::string(file_error_text(file_error::in_use)) + " (" + f.file_name + ")";
      if (!impl_->try_again(text)) return give_up(file_error::in_use, text);
      ::unlink((building + "/" + f.file_name).c_str());
    }
  }
  if (!fsync_path(building, true)) return give_up(file_error::snapshot_failed, std::string("sync: ") + std::strerror(errno));

  const std::time_t now = std::time(nullptr);
  std::string name;
  for (int n = 1;; ++n) {
    name = snapshot_name(now, n);
    if (changes.rename(held, name)) break;
    if (errno != EEXIST || n >= 1000) {
      return give_up(file_error::snapshot_failed, folder + "/" + name + ": " + std::strerror(errno));
    }
  }
  held = name;
  if (::fsync(dir.fd()) != 0) {
    // In place but perhaps not on disk: not a snapshot to rely on.
    return give_up(file_error::snapshot_failed, std::string("sync: ") + std::strerror(errno));
  }
  stuck += prune(dir.fd(), name, changes);
  if (not_deleted) *not_deleted = stuck;
  error->clear();
  if (made) *made = name;
  return 0;
}
