#include "data/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "data/file_error.h"
#include "data/file_format.h"
#include "data/sqlite_util.h"

namespace {

// The shifts fix the byte order whatever the host's: 51 56 46 31 gives 0x51564631. Widening first
// keeps a high byte from overflowing int.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool refuse(Refusal* refusal, int code, std::string why) {
  refusal->code = code;
  refusal->why = std::move(why);
  return false;
}

// Our table, its columns and a unique index on every key column. Returns an
// SQLite code; `why` is set when the schema does not match.
int check_schema(sqlite3* db, const std::string& schema, const Layout& layout, std::string* why) {
  std::string tname(layout.prefix);
  std::vector<std::pair<std::string, std::string>> columns;  // name, type
  bool record_pk = false;
  {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, upper(type), pk FROM pragma_table_info(?1, ?2)", -1, &s, nullptr);
    Stmt owner(s);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(s, 1, tname.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      if (name == kRecordColumn && type == "INTEGER" && sqlite3_column_int(s, 2) == 1) record_pk = true;
      columns.emplace_back(name, type);
    }
    // Any other code means the list may be cut short, and going on could report columns as absent
    // that were merely not read.
    if (rc != SQLITE_DONE) return rc;
  }
  if (columns.empty()) {
    *why = "no table " + tname;
    return SQLITE_OK;
  }
  if (!record_pk) {
    *why = "table " + tname + " has no record number column";
    return SQLITE_OK;
  }
  auto has_column = [&](const std::string& name) {
    for (const auto& c : columns) {
      if (c.first == name) return true;
    }
    return false;
  };
  for (const auto& f : layout.fields) {
    if (!has_column(std::string(f.name))) {
      *why = "table " + tname + " has no column " + std::string(f.name);
      return SQLITE_OK;
    }
  }
  // Unique single-column indexes of the table, by column.
  std::vector<std::string> indexed;
  {
    sqlite3_stmt* s = nullptr;
    // Keeping groups of one row drops indexes over several columns, as a unique pair says nothing
    // about either column alone: an index on (a, b) gives two rows and falls out.
    int rc = sqlite3_prepare_v2(db,
                                "SELECT ii.name FROM pragma_index_list(?1, ?2) AS il, "
                                "pragma_index_info(il.name, ?2) AS ii WHERE il.\"unique\" = 1 "
                                "GROUP BY il.name HAVING count(*) = 1",
                                -1, &s, nullptr);
    Stmt owner(s);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(s, 1, tname.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      if (t) indexed.emplace_back(reinterpret_cast<const char*>(t));
    }
    if (rc != SQLITE_DONE) return rc;
  }
  for (const auto& k : layout.keys) {
    std::string col = key_column(k);
    if (!has_column(col)) {
      *why = "table " + tname + " has no column " + col;
      return SQLITE_OK;
    }
    bool found = false;
    for (const auto& i : indexed) found = found || i == col;
    if (!found) {
      *why = "no unique index on " + col;
      return SQLITE_OK;
    }
  }
  return SQLITE_OK;
}

// Reads every page of the file attached as `q` (quoted) and checks each
// b-tree's structure, the free list and that every index holds exactly the
// rows of its table: SQLite's integrity check. The first finding of its
// report goes into `finding` when it finds damage (empty when none).
int check_pages(sqlite3* db, const std::string& q, std::string* finding) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, ("PRAGMA " + q + ".integrity_check(1)").c_str(), -1, &s, nullptr);
  Stmt owner(s);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_OK : rc;
  const unsigned char* t = sqlite3_column_text(s, 0);
  std::string report = t ? reinterpret_cast<const char*>(t) : "";
  if (report == "ok") return SQLITE_OK;
  // The report opens with "*** in database main ***" on a line of its own.
  if (report.rfind("*** ", 0) == 0 && report.find('\n') != std::string::npos) report.erase(0, report.find('\n') + 1);
  *finding = report.substr(0, report.find('\n'));
  return SQLITE_OK;
}

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_name(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rollback journal's header starts with these eight bytes.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Whether the journal beside a file would be rolled back into it: it begins
// as a journal does and no other program holds the file's write lock (while
// one does, the journal is that program's transaction in progress).
bool hot_journal(const std::string& path, const std::string& journal) {
  int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[8] = {};
  ssize_t n;
  do {
    n = ::pread(fd, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kJournalMagic, sizeof head) != 0) return false;
  // SQLite's reserved lock: one byte after its pending byte at 1 GiB.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0x40000001;
  lock.l_len = 1;
  const bool free = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  ::close(fd);
  return free;
}

// Copies a file whole; false with errno set.
bool copy_whole(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    errno = e;
    return false;
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  const int e = errno;
  ::close(in);
  ::close(out);
  errno = e;
  return ok;
}

// A hot journal is rolled back into its file by the first read. Whether it
// belongs to the file is tried first on copies of the two, beside them: the
// copy rolled back must come out whole. A journal left by another file (a
// copy put in place of the one it was written for) would damage the file,
// and the file is refused instead, with both left as they are.
bool check_journal_fits(const std::string& path, const std::string& journal, Refusal* refusal) {
  const std::string name = base_name(path);
  std::string dir = dir_name(path) + "/.quorvesta-check-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    return refuse(refusal, file_error::access_denied,
                  "its journal cannot be checked: " + std::string(std::strerror(errno)));
  }
  const std::string copy = dir + "/" + name;
  std::string finding, failure;
  if (!copy_whole(path, copy) || !copy_whole(journal, copy + "-journal")) {
    failure = std::strerror(errno);
  } else {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = check_pages(db, "main", &finding);
    if (rc != SQLITE_OK) finding = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
  }
  ::unlink((copy + "-journal").c_str());
  ::unlink(copy.c_str());
  ::rmdir(dir.c_str());
  if (!failure.empty()) {
    return refuse(refusal, file_error::access_denied, "its journal cannot be checked: " + failure);
  }
  if (!finding.empty()) {
    return refuse(refusal, file_error::damaged,
                  "the journal beside it, " + base_name(journal) +
                      ", is not its own: rolled back, it would damage the file (" + finding +
                      "); move the journal away to open the file as it stands");
  }
  return true;
}

}  // namespace

bool check_directory(const std::string& dir, Refusal* refusal) {
  // AT_EACCESS asks with the effective user and group, which open goes by; plain access would use
  // the real ones.
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  // Saved first, as realpath may overwrite errno.
  const int e = errno;
  std::string shown = dir;
  if (char* full = ::realpath(dir.c_str(), nullptr)) {
    shown = full;
    std::free(full);
  }
  return refuse(refusal, file_error::access_denied, "the directory " + shown + " cannot be written: " + std::strerror(e));
}

bool check_header(const std::string& path, Refusal* refusal) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    // A link whose target is gone names a file that is not there, yet the
    // name is taken: a new file cannot be made in its place.
    if (e == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      return refuse(refusal, file_error::access_denied,
                    "a symbolic link to " + target + ", which does not exist");
    }
    if (e == ENOENT) return refuse(refusal, file_error::file_not_found, "no such file");
    return refuse(refusal, file_error::access_denied, std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) return refuse(refusal, file_error::not_our_file, "not a regular file");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse(refusal, file_error::access_denied, std::strerror(errno));
  std::array<unsigned char, 100> h{};
  std::size_t got = 0;
  while (got < h.size()) {
    ssize_t r = ::read(fd, h.data() + got, h.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      int e = errno;
      ::close(fd);
      return refuse(refusal, file_error::damaged, std::string("header unreadable: ") + std::strerror(e));
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  static const char magic[] = "SQLite format 3";  // with its terminating 0
  if (got == 0) return refuse(refusal, file_error::not_our_file, "empty file");
  if (got < sizeof magic || std::memcmp(h.data(), magic, sizeof magic) != 0) {
    return refuse(refusal, file_error::not_our_file, "not a database");
  }
  if (got < h.size()) return refuse(refusal, file_error::damaged, "header cut short");
  unsigned page = (unsigned{h[16]} << 8) | h[17];
  if (page == 1) page = 65536;
  if (page < 512 || (page & (page - 1)) != 0) return refuse(refusal, file_error::damaged, "bad page size in header");
  if (be32(&h[68]) != kApplicationId) return refuse(refusal, file_error::not_our_file, "belongs to another application");
  if (be32(&h[60]) != kUserVersion) {
    return refuse(refusal, file_error::not_our_file, "unknown format version " + std::to_string(be32(&h[60])));
  }
  // Every write puts its journal beside the file itself, where a link leads.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      const std::string real_dir = dir_name(real);
      std::free(real);
      if (::faccessat(AT_FDCWD, real_dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return refuse(refusal, file_error::access_denied,
                      "a link into " + real_dir + ", which cannot be written: " + std::strerror(errno));
      }
    }
  }
  const std::string journal = path + "-journal";
  if (::lstat(journal.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      return refuse(refusal, file_error::access_denied,
                    "the journal beside it, " + base_name(journal) + ", is a symbolic link");
    }
    if (!S_ISREG(st.st_mode)) {
      return refuse(refusal, file_error::access_denied,
                    "the journal beside it, " + base_name(journal) + ", is not a regular file");
    }
    if (st.st_size > 0 && hot_journal(path, journal) && !check_journal_fits(path, journal, refusal)) return false;
  }
  return true;
}

int check_attached(sqlite3* db, const std::string& schema, const Layout& layout, std::int64_t quick_check_limit,
                   Refusal* refusal) {
  std::int64_t app = 0, version = 0;
  const std::string q = quoted(schema);
  int rc = query_int(db, "PRAGMA " + q + ".application_id", &app);
  if (rc == SQLITE_OK) rc = query_int(db, "PRAGMA " + q + ".user_version", &version);
  if (rc != SQLITE_OK) return rc;
  if (app != static_cast<std::int64_t>(kApplicationId) || version != kUserVersion) {
    refuse(refusal, file_error::not_our_file, "belongs to another application");
    return SQLITE_OK;
  }
  std::string why;
  rc = check_schema(db, schema, layout, &why);
  if (rc != SQLITE_OK) return rc;
  if (!why.empty()) {
    refuse(refusal, file_error::not_our_file, why);
    return SQLITE_OK;
  }
  if (sqlite3_db_readonly(db, schema.c_str()) == 1) {
    refuse(refusal, file_error::access_denied, "read-only");
    return SQLITE_OK;
  }
  std::int64_t pages = 0, page_size = 0;
  rc = query_int(db, "PRAGMA " + q + ".page_count", &pages);
  if (rc == SQLITE_OK) rc = query_int(db, "PRAGMA " + q + ".page_size", &page_size);
  if (rc != SQLITE_OK || pages * page_size > quick_check_limit) return rc;
  std::string finding;
  rc = check_pages(db, q, &finding);
  if (rc == SQLITE_OK && !finding.empty()) refuse(refusal, file_error::damaged, finding);
  return rc;
}

int open_failure_code(int rc) {
  // The low byte is the primary code, with detail above it: SQLITE_CANTOPEN_ISDIR is 526, or 14 +
  // 2 * 256, and is handled as SQLITE_CANTOPEN.
  switch (rc & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_LOCKED: return file_error::access_denied;
    default: return failure_code(rc);
  }
}
