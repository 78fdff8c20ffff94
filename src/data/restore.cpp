// Putting a snapshot back in place of the open data files (Engine::restore):
// the snapshot's files checked as a data file is at its open, attached
// beside the open ones, and every record of every file replaced by the
// snapshot's in one batch, so that a restore stopped at any point leaves the
// files all as they were or all as in the snapshot.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "data/engine_impl.h"
#include "data/file_check.h"
#include "data/file_error.h"
#include "data/file_format.h"
#include "data/keyed_file.h"
#include "data/records.h"
#include "data/sqlite_util.h"

namespace {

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
  const std::vector<AttachedFile> files = attached_files(e.db);

  // The snapshot's files, checked as a data file is at its open, before
  // anything is attached or changed. A snapshot from before the history was
  // kept has no history files: the history is then as it was, empty.
  std::vector<bool> in_snapshot(files.size(), true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const AttachedFile& f = files[i];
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
    const AttachedFile& f = files[i];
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
