// A snapshot of the open data files: each one copied page by page through
// SQLite's online backup from the engine's own connection (so the copy is a
// data file of ours, marks included, and the pages already in the page cache
// are not read again), into a temporary folder beside the snapshots, synced,
// and renamed to its date and time only when every file is whole. A crash at
// any point leaves at most a temporary folder, which the next snapshot
// removes; the oldest snapshots are deleted only after the new one is in
// place and synced.

#include "data/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "data/engine_impl.h"
#include "data/file_check.h"
#include "data/file_error.h"
#include "data/file_format.h"
#include "data/sqlite_util.h"

namespace fs = std::filesystem;

namespace {

/// A snapshot being built: "snapshots/.new-XXXXXX".
constexpr const char* kBuilding = ".new-";

struct Attached {
  std::string schema, file_name;
};

/// The files attached to the connection, main first.
std::vector<Attached> attached_files(sqlite3* db) {
  std::vector<Attached> out;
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

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// The folder that holds `path` ("." for a bare name).
std::string parent_of(const std::string& path) {
  const std::string p = fs::path(path).parent_path().string();
  return p.empty() ? "." : p;
}

/// Deletes the oldest snapshots until `kSnapshotsKept` stay, never `kept`
/// (the one just made, even if a clock set back gave it an older name).
/// A snapshot that cannot be deleted stays: it takes room, nothing more.
void prune(const std::string& folder, const std::string& kept) {
  std::vector<std::pair<SnapshotOrder, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    SnapshotOrder order;
    if (name != kept && snapshot_order(name, &order) && entry.is_directory(ec)) found.emplace_back(order, name);
  }
  std::sort(found.begin(), found.end());
  const std::size_t others = kSnapshotsKept - 1;
  if (found.size() <= others) return;
  for (std::size_t i = 0; i + others < found.size(); ++i) fs::remove_all(folder + "/" + found[i].second, ec);
  fsync_path(folder, true);
}

/// Removes what a snapshot stopped part-way (a crash) left behind.
void remove_unfinished(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().starts_with(kBuilding)) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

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

int Engine::snapshot(const std::string& folder, std::string* error, std::string* made) {
  auto refuse = [&](const std::string& why) {
    *error = std::string(file_error_text(file_error::snapshot_failed)) + " (" + why + ")";
    return file_error::snapshot_failed;
  };
  if (impl_->batch) return refuse("inside a batch");
  if (!impl_->db) return refuse("no data file is open");
  // The copy reads each file in a read transaction of its own.
  impl_->pause_read();
  const std::vector<Attached> files = attached_files(impl_->db);

  if (::mkdir(folder.c_str(), 0755) == 0) {
    if (!fsync_path(parent_of(folder), true)) return refuse(parent_of(folder) + ": " + std::strerror(errno));
  } else if (errno != EEXIST || !is_directory(folder)) {
    return refuse(folder + ": " + std::strerror(errno));
  }
  remove_unfinished(folder);
  std::string building = folder + "/" + kBuilding + "XXXXXX";
  if (!::mkdtemp(building.data())) return refuse(folder + ": " + std::strerror(errno));
  auto give_up = [&](int code, const std::string& why) {
    std::error_code ec;
    fs::remove_all(building, ec);
    if (code == file_error::in_use) {
      *error = why;
      return code;
    }
    return refuse(why);
  };

  for (const Attached& f : files) {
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
    const std::string target = folder + "/" + name;
    if (::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) break;
    if (errno != EEXIST || n >= 1000) return give_up(file_error::snapshot_failed, target + ": " + std::strerror(errno));
  }
  if (!fsync_path(folder, true)) {
    // In place but perhaps not on disk: not a snapshot to rely on.
    const std::string why = std::string("sync: ") + std::strerror(errno);
    building = folder + "/" + name;
    return give_up(file_error::snapshot_failed, why);
  }
  prune(folder, name);
  error->clear();
  if (made) *made = name;
  return 0;
}

namespace {

/// The layout of a data file, by its file name; null for none of ours.
const Layout* layout_named(const std::string& file_name) {
  for (const Layout* l : {&QVM::layout(), &QVT::layout(), &QVG::layout(), &QVH::layout(), &QVC::layout()})
    if (l->file_name == file_name) return l;
  return nullptr;
}

/// Every column of a file's table, in one list for an INSERT ... SELECT.
std::string column_list(const Layout& layout) {
  std::string list = ::quoted(kRecordColumn);
  for (const FieldDesc& f : layout.fields) list += ", " + ::quoted(f.name);
  for (const KeyDesc& k : layout.keys) list += ", " + ::quoted(key_column(k));
  return list;
}

std::string snapshot_schema(std::size_t i) { return "snapshot_" + std::to_string(i); }

}  // namespace

int Engine::restore(const std::string& snapshot, std::string* error) {
  Engine::Impl& e = *impl_;
  Engine& engine = *this;
  if (e.batch) {
    *error = "inside a batch";
    return file_error::access_denied;
  }
  if (!e.db) {
    *error = "no data file is open";
    return file_error::file_not_found;
  }
  e.pause_read();
  const std::vector<Attached> files = attached_files(e.db);

  // The snapshot's files, checked as a data file is at its open, before
  // anything is attached or changed. A snapshot from before the history was
  // kept has no history files: the history is then as it was, empty.
  std::vector<bool> in_snapshot(files.size(), true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Attached& f = files[i];
    const std::string path = snapshot + "/" + f.file_name;
    const Layout* layout = layout_named(f.file_name);
    if (!layout) {
      *error = f.file_name + ": not a data file";
      return file_error::not_our_file;
    }
    struct stat st {};
    const bool history = layout == &QVH::layout() || layout == &QVC::layout();
    if (history && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
      in_snapshot[i] = false;
      continue;
    }
    if (::lstat((path + "-journal").c_str(), &st) == 0) {
      *error = path + "-journal: a snapshot has no journal; the snapshot is not used";
      return file_error::damaged;
    }
    Refusal refusal;
    if (!check_header(path, &refusal)) {
      *error = path + ": " + std::string(file_error_text(refusal.code)) +
               (refusal.why.empty() ? "" : " (" + refusal.why + ")");
      return refusal.code;
    }
  }

  std::size_t attached = 0;
  auto detach_all = [&] {
    for (std::size_t i = 0; i < attached; ++i)
      sqlite3_exec(e.db, ("DETACH DATABASE " + ::quoted(snapshot_schema(i))).c_str(), nullptr, nullptr, nullptr);
  };
  auto fail = [&](int rc, const std::string& what) {
    *error = what + ": " + failure_detail(e.db, rc);
    const int code = is_busy(rc) ? file_error::in_use : failure_code(rc);
    if (e.batch) engine.rollback_batch();
    detach_all();
    return code;
  };
  // The snapshot's files attached in the order of `files`, skipping those
  // it lacks: `schema_of[i]` is the i-th file's.
  std::vector<std::string> schema_of(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Attached& f = files[i];
    if (!in_snapshot[i]) continue;
    schema_of[i] = snapshot_schema(attached);
    const std::string path = snapshot + "/" + f.file_name;
    const std::string uri = file_uri(path, e.vfs);
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(e.db, ("ATTACH DATABASE ?1 AS " + ::quoted(snapshot_schema(attached))).c_str(), -1, &s,
                                nullptr);
    Stmt owner(s);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(s, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE) return fail(rc, path);
    ++attached;
    Refusal refusal;
    rc = check_attached(e.db, snapshot_schema(attached - 1), *layout_named(f.file_name), e.quick_check_limit,
                        &refusal);
    if (rc != SQLITE_OK) return fail(rc, path);
    if (refusal.code != 0) {
      *error = path + ": " + std::string(file_error_text(refusal.code)) +
               (refusal.why.empty() ? "" : " (" + refusal.why + ")");
      detach_all();
      return refusal.code;
    }
  }

  if (!engine.begin_batch()) {
    detach_all();
    *error = "the files could not be locked for the restore";
    return file_error::in_use;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Layout& layout = *layout_named(files[i].file_name);
    const std::string table = ::quoted(files[i].schema) + "." + ::quoted(layout.prefix);
    const std::string columns = column_list(layout);
    std::string sql = "DELETE FROM " + table + ";";
    if (in_snapshot[i]) {
      sql += " INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " + ::quoted(schema_of[i]) +
             "." + ::quoted(layout.prefix) + ";";
    }
    const int rc = sqlite3_exec(e.db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, files[i].file_name);
  }
  if (!engine.commit_batch()) {
    detach_all();
    *error = "the restore could not be committed; nothing has changed";
    return file_error::disk_failure;
  }
  detach_all();
  error->clear();
  return 0;
}
