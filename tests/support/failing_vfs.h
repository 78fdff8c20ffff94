#pragma once
/// An SQLite VFS for tests that makes the Nth write or sync fail.
///
/// `FailingVfs` wraps the default VFS and registers itself under the name
/// `FailingVfs::name`; an `Engine` built with that name does all its file
/// work through it. Arm it with `fail_write(n, code)` or `fail_sync(n, code)`
/// (n = 1 is the next call). With `crash` set, the failing call and every
/// write, sync, truncate and delete after it fail too, as if the machine had
/// stopped at that moment: nothing more reaches the disk, so what a reopen
/// finds is what a real crash would have left (the rollback journals
/// included).

#include <sqlite3.h>

#include <cstring>

class FailingVfs {
 public:
  static constexpr const char* name = "failing";

  /// Registers the VFS (once) and disarms it.
  static void install() {
    State& s = state();
    if (!s.registered) {
      s.real = sqlite3_vfs_find(nullptr);
      s.vfs = *s.real;
      s.vfs.iVersion = 2;
      s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
      s.vfs.zName = name;
      s.vfs.pNext = nullptr;
      s.vfs.pAppData = nullptr;
      s.vfs.xOpen = &open;
      s.vfs.xDelete = &remove;
      s.vfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* out) { return real()->xAccess(real(), n, f, out); };
      s.vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
        return real()->xFullPathname(real(), n, size, out);
      };
      s.vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return real()->xDlOpen(real(), n); };
      s.vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { real()->xDlError(real(), n, out); };
      s.vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* n) { return real()->xDlSym(real(), h, n); };
      s.vfs.xDlClose = [](sqlite3_vfs*, void* h) { real()->xDlClose(real(), h); };
      s.vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real()->xRandomness(real(), n, out); };
      s.vfs.xSleep = [](sqlite3_vfs*, int us) { return real()->xSleep(real(), us); };
      s.vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return real()->xCurrentTime(real(), t); };
      s.vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return real()->xGetLastError(real(), n, out); };
      s.vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
        return real()->xCurrentTimeInt64(real(), t);
      };
      s.methods = {};
      s.methods.iVersion = 1;
      s.methods.xClose = [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); };
      s.methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return inner(f)->pMethods->xRead(inner(f), p, n, at);
      };
      s.methods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        ++state().writes;
        if (int rc = fault(Op::write)) return rc;
        return inner(f)->pMethods->xWrite(inner(f), p, n, at);
      };
      s.methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        if (state().dead) return SQLITE_IOERR_TRUNCATE;
        return inner(f)->pMethods->xTruncate(inner(f), size);
      };
      s.methods.xSync = [](sqlite3_file* f, int flags) {
        ++state().syncs;
        if (int rc = fault(Op::sync)) return rc;
        return inner(f)->pMethods->xSync(inner(f), flags);
      };
      s.methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return inner(f)->pMethods->xFileSize(inner(f), size);
      };
      s.methods.xLock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
      s.methods.xUnlock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
      s.methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
      };
      s.methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
      };
      s.methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
      s.methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
      };
      sqlite3_vfs_register(&s.vfs, 0);
      s.registered = true;
    }
    disarm();
  }

  /// The nth write (sync) from now fails with `code`; with `crash`, so does
  /// everything that would change the disk after it.
  static void fail_write(int nth, int code = SQLITE_IOERR_WRITE, bool crash = false) { arm(Op::write, nth, code, crash); }
  static void fail_sync(int nth, int code = SQLITE_IOERR_FSYNC, bool crash = false) { arm(Op::sync, nth, code, crash); }

  /// No more failures; the machine is "up" again.
  static void disarm() {
    State& s = state();
    s.countdown = 0;
    s.dead = false;
    s.fired = false;
  }

  /// Whether the armed failure has happened.
  static bool fired() { return state().fired; }
  /// Writes and syncs seen since install.
  static int writes() { return state().writes; }
  static int syncs() { return state().syncs; }

 private:
  enum class Op { write, sync };

  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };

  struct State {
    bool registered = false;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    Op op = Op::write;
    int countdown = 0;
    int code = SQLITE_IOERR_WRITE;
    bool crash = false;
    bool dead = false;
    bool fired = false;
    int writes = 0;
    int syncs = 0;
  };

  static State& state() {
    static State s;
    return s;
  }
  static sqlite3_vfs* real() { return state().real; }
  static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static void arm(Op op, int nth, int code, bool crash) {
    State& s = state();
    s.op = op;
    s.countdown = nth;
    s.code = code;
    s.crash = crash;
    s.dead = false;
    s.fired = false;
  }

  static int fault(Op op) {
    State& s = state();
    if (s.dead) return op == Op::write ? SQLITE_IOERR_WRITE : SQLITE_IOERR_FSYNC;
    if (s.countdown <= 0 || s.op != op) return SQLITE_OK;
    if (--s.countdown > 0) return SQLITE_OK;
    s.fired = true;
    s.dead = s.crash;
    return s.code;
  }

  static int open(sqlite3_vfs*, const char* n, sqlite3_file* f, int flags, int* out) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    std::memset(file->real, 0, static_cast<std::size_t>(real()->szOsFile));
    int rc = real()->xOpen(real(), n, file->real, flags, out);
    f->pMethods = file->real->pMethods ? &state().methods : nullptr;
    return rc;
  }

  static int remove(sqlite3_vfs*, const char* n, int sync_dir) {
    if (state().dead) return SQLITE_IOERR_DELETE;
    return real()->xDelete(real(), n, sync_dir);
  }
};
