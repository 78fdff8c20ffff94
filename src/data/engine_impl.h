#pragma once
/// What an `Engine` keeps, for the parts of the keyed-file engine that work
/// on it (data/ only): the connection, the batch and the run of reads, and
/// what it must reach in every open file when a transaction ends.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/keyed_file.h"

/// A read statement left standing on the row it returned last, so that the
/// next read in the same direction steps it on instead of searching the index
/// again. It is only kept inside a transaction, which holds the locks anyway:
/// outside one, a standing statement would keep the file locked between
/// reads.
struct Cursor {
  sqlite3_stmt* stmt = nullptr;
  bool forward = true;
  /// Run before a standing statement is let go, while the transaction it
  /// read in is still open: what its file left to fetch later is fetched.
  std::function<void()> settle;

  /// `settling` is false when the transaction has failed: nothing more is
  /// read in it.
  void stop(bool settling = true) {
    sqlite3_stmt* s = std::exchange(stmt, nullptr);
    if (!s) return;
    if (settling && settle) settle();
    sqlite3_reset(s);
  }
  /// The statement is being stepped: it stands again only if the step
  /// returns a row.
  void stop_keeping() { stmt = nullptr; }
};

/// A data file attached to the engine's connection: its schema and its
/// file's name.
struct AttachedFile {
  std::string schema, file_name;
};
/// The files attached to the connection, main first (data/snapshot.cpp).
std::vector<AttachedFile> attached_files(sqlite3* db);

struct Engine::Impl {
  std::string dir;
  std::string vfs;
  sqlite3* db = nullptr;
  std::function<void(int, const std::string&)> handler;
  std::function<bool(const std::string&)> in_use_handler;
  int lock_wait_ms = 5000;
  /// How long a lock is waited for: from the first wait of a statement
  /// outside a batch, or of a whole batch (its statements, the spills of
  /// its page cache, which need the file's lock too, and its commit), up to
  /// `lock_wait_ms`. Set by the first wait, cleared when the batch or the
  /// statement is over.
  std::optional<std::chrono::steady_clock::time_point> wait_until;
  /// SQLite's busy handler: waits for a lock in short steps, until
  /// `wait_until`.
  static int on_busy(void* impl, int tries);
  std::int64_t quick_check_limit = 16 << 20;
  bool batch = false;
  /// A batch that a failure rolled back, by the failure's code (0 for none):
  /// its remaining writes are refused with it until the caller ends the
  /// batch, so that none of them commits on its own.
  int batch_lost = 0;
  /// Batches rolled back so far, by the caller or by a failure. A record
  /// number given out inside a batch that was rolled back may be given out
  /// again, so whatever remembers one from inside a batch needs to know.
  std::uint64_t rollbacks = 0;
  /// The processing runs' snapshot folder, when set (Engine::keep_snapshots_in).
  std::optional<std::string> snapshots;
  /// Tests: shown each change a snapshot makes to its folder (Engine::on_snapshot_change).
  std::function<bool(const std::string&)> snapshot_hook;
  int inject_countdown = 0;
  int inject_code = 0;
  /// Record counts of the open files, with their values when the batch began.
  std::vector<std::pair<std::int64_t*, std::int64_t>> counts;
  /// Runs of reads open (begin_read); the read transaction itself is begun by
  /// the first read and ended by any write, batch or pause.
  int reads = 0;
  /// Engine::hold_reads.
  bool reads_held = false;
  /// The open files' cursors. Anything that may change a file or end the
  /// transaction stops every one of them.
  std::vector<Cursor*> cursors;

  void stop_cursors(bool settling = true);
  /// Before a read: the run's read transaction, if a run is open and no
  /// transaction is. A deferred BEGIN takes no lock yet.
  int ensure_read();
  /// Ends the run's read transaction (never a batch); a later read begins a
  /// new one.
  void pause_read();
  void save_counts();
  void restore_counts();
  /// Ends whatever transaction is open, batch included; a batch it ends is
  /// lost with `code`.
  void abandon_transaction(int code);
  /// Whether to try again an operation that found a file in use (the
  /// handler asks the user; without one, no).
  bool try_again(const std::string& text) const { return in_use_handler && in_use_handler(text); }

  /// Opens the connection on the file at `path`, which becomes the main
  /// database, or when it is open already attaches the file under the schema
  /// name `prefix`. Returns an SQLite code: `schema` is set on success, `msg`
  /// on failure.
  int attach(const std::string& path, std::string_view prefix, std::string* schema, std::string* msg);
  /// Detaches the file attached as `schema`, or closes the connection when
  /// it is the main database. Its statements must be finalized first.
  void detach(const std::string& schema);
  /// The durability every write relies on: a rollback journal and
  /// synchronous=EXTRA on the file attached as `schema`.
  int make_durable(const std::string& schema);
};
