#pragma once
/// The keyed record files: one SQLite database per data file, all attached to
/// one connection (`Engine`), so that a batch of writes to several files can
/// be committed as one.
///
/// A `KeyedFile` works on one record buffer that the caller owns and offers
/// the operations the procedures need: positioning in the order of a key,
/// reading forward and backward, skipping, reading by key value or by record
/// number, and adding, rewriting and deleting the record in the buffer. Every
/// operation sets an error code (0 on success) and its text.
///
/// Rules the engine keeps:
///  - Every add, rewrite and delete is committed and durable before it
///    returns, unless it runs inside a batch, whose writes commit together.
///  - Nothing a single operation does scans the file: positioning, reads,
///    skips of a page and the record count are O(log n) or better.
///  - A disk failure inside an operation, or a file found damaged, is never
///    reported as a plain error: it goes to the engine's failure handler (the
///    program's "Program Halt"), and nothing already committed is lost.
///  - A file that another program holds locked for longer than the wait is
///    in use, not failed: the operation undoes what it had begun and is run
///    again while the in-use handler asks for it, or else reports 49.
///  - A file that is not one of ours, or is damaged, is refused at open and
///    never written; so is every file of a directory that cannot be written.
///
/// Lifetime: an `Engine` outlives every `KeyedFile` opened on it, and every
/// `ReadSnapshot` and `WriteBatch` made on it. A file reaches its engine from
/// every operation until the file itself goes (its destructor takes it off
/// the engine), so make the engine first and let it go last, as a struct
/// does when the engine is declared before the files.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_error.h"
#include "data/records.h"

struct sqlite3;

/// One SQLite connection over a directory; the data files attach to it. It
/// must outlive every file, run of reads and batch made on it.
class Engine {
 public:
  /// `dir` is the directory the data files live in. `vfs` names an SQLite VFS
  /// to use instead of the default (tests register a failing one).
  explicit Engine(std::string dir, std::string vfs = "");
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Called with the error code and text when a disk read or write fails
  /// inside an operation (90, 91), or a file turns out damaged (47). The
  /// program's handler shows the halt box and ends the program; when no
  /// handler is set the operation reports the error.
  void on_disk_failure(std::function<void(int code, const std::string& text)> handler);
  /// Called with the error text ("FILE IN USE BY ANOTHER PROGRAM (...)")
  /// when an operation found a file locked by another program for longer
  /// than the wait; true runs the operation again, false gives it up, and it
  /// reports 49 having changed nothing. Without a handler it gives up.
  void on_file_in_use(std::function<bool(const std::string& text)> handler);
  /// How long an operation waits for another program's lock before it
  /// counts the file as in use: 5 seconds unless set.
  void wait_for_locks(int milliseconds);
  /// Opening a file up to this size reads every page of it (SQLite's quick
  /// check) to find damage at once; a larger one gets only the checks that
  /// cost the same at any size, and damage is found where it is read. 16
  /// MiB unless set (docs/data.md gives the figures).
  void quick_check_up_to(std::int64_t bytes);

  /// Group writes to any of the attached files into one atomic, durable
  /// commit. Batches do not nest. Prefer the `WriteBatch` guard.
  bool begin_batch();
  bool commit_batch();
  void rollback_batch();

  /// Hold one read transaction across a run of reads (a report), instead of
  /// one per read: the file locks are taken once and the reads step on from
  /// one record to the next without a new index search. Refused (false)
  /// inside a batch; runs of reads nest. Nothing is locked until the first
  /// read, and writes go on as usual: each one first ends the read
  /// transaction, is committed and durable before it returns, and the next
  /// read takes a new one. A disk failure ends the transaction as it ends
  /// any other. Prefer the `ReadSnapshot` guard.
  bool begin_read();
  void end_read();
  /// Let go of the read lock until the next read, e.g. before waiting for a
  /// key, so that nothing stays locked while the user looks at a prompt.
  void pause_read();
  /// True between begin_read and end_read.
  bool in_read() const;
  /// While held, pause_read() keeps the run's read transaction, so that a
  /// run from the command line (a report, an export) sees one state of the
  /// files from its first read to its end, however long it takes; another
  /// program's write waits for it meanwhile. Off unless set.
  void hold_reads(bool held);

  /// Keeps a copy of every open data file, as it stands, in a new folder of
  /// `folder` named by the date and time ("2026-12-20_101530", "-2" after it
  /// for a second one in the same second), made through SQLite's online
  /// backup and built under a temporary name beside the program's mark
  /// (`kSnapshotMark`), synced, then renamed into place: a folder under that
  /// name always holds the whole snapshot. Once it is in place the oldest
  /// snapshots of the program's own are deleted so that the last
  /// `kSnapshotsKept` (data/snapshot.h) stay; nothing else in `folder` is
  /// touched, and `not_deleted`, when given, is set to how many that were to
  /// go could not be deleted (the others go all the same). Refused outside
  /// the files' reach (inside a batch). Returns 0, or 49 when another
  /// program held a file and the in-use handler gave up, or 92 with `error`
  /// saying why the snapshot could not be made (a full disk; a `folder` that
  /// cannot be made or written, is a symbolic link or is not a folder);
  /// nothing of a snapshot not made is left looking like one.
  /// `made`, when given, gets the new snapshot's name.
  int snapshot(const std::string& folder, std::string* error, int* not_deleted = nullptr,
               std::string* made = nullptr);
  /// Tests: `hook` is shown each change a snapshot is about to make to the
  /// folders in its folder ("rename A B", "unlink A/F", "rmdir A"); false
  /// makes the change fail as the disk would.
  void on_snapshot_change(std::function<bool(const std::string& change)> hook);
  /// Puts back the files of the snapshot in folder `snapshot` in place of
  /// the open data files (every one of them must be in it), as one batch:
  /// every record of every file is replaced by the snapshot's, record
  /// numbers included, and committed together, so that a restore stopped at
  /// any point (killed, a crash, a full disk) leaves every file as it was or
  /// every file as the snapshot has it, never a mix. The open files' own
  /// journals were dealt with when they were opened (rolled back, or the
  /// file refused), and the commit leaves none. A file of the snapshot that
  /// is missing, not one of ours or damaged, or that has a journal beside it
  /// (a snapshot is built whole and never has one), refuses the restore
  /// before anything is changed; the snapshot itself is never changed. A
  /// record number given before the restore is never given again. The open
  /// files must be opened anew afterwards (their record counts are the old
  /// ones). Returns 0, or an error code of the files with `error` saying
  /// why.
  int restore(const std::string& snapshot, std::string* error);
  /// Where the processing runs keep their snapshots: `snapshots` in the data
  /// directory, unless set; empty for none.
  std::string snapshot_folder() const;
  /// Benchmarks: the folder for the runs' snapshots, "" to keep none (to time
  /// a run without its snapshot).
  void keep_snapshots_in(std::string folder);

  /// Tests: make the nth add, rewrite or delete from now (1 = the next one)
  /// report `code` without touching the file. 0 turns it off.
  void inject_write_error(int nth, int code);

  // For KeyedFile.
  sqlite3* db() const;
  const std::string& dir() const;
  void report_disk_failure(int code, const std::string& text);
  bool take_injected_write_error(int* code);
  /// True between begin_batch and commit_batch or rollback_batch.
  bool in_batch() const;

 private:
  friend class KeyedFile;
  bool batch_step(bool commit);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A run of reads held as one read transaction (`Engine::begin_read`), ended
/// when the guard goes, however it goes.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Engine& engine) : engine_(engine), held_(engine.begin_read()) {}
  ~ReadSnapshot() { release(); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  /// Ends the run early (the guard then does nothing).
  void release() {
    if (held_) engine_.end_read();
    held_ = false;
  }
  /// False when the engine refused it (inside a batch): the reads then run
  /// one transaction each, as without a guard.
  bool held() const { return held_; }

 private:
  Engine& engine_;
  bool held_;
};

/// A batch of writes (`Engine::begin_batch`) held by a guard: begun when the
/// guard is made, committed only by `commit()`, and rolled back when the
/// guard goes in any other way: a return before the commit, or an exception
/// passing through (the `ProgramEnd` the failure handler throws included).
class WriteBatch {
 public:
  explicit WriteBatch(Engine& engine) : engine_(engine), held_(engine.begin_batch()) {}
  ~WriteBatch() {
    if (held_) engine_.rollback_batch();
  }
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

  /// Commits every write of the batch as one. False, with nothing of the
  /// batch in the files, when the commit failed (the failure goes to the
  /// engine's failure handler first, as for any write), when a file was in
  /// use and the in-use handler gave up, when a failure or a file in use had
  /// rolled the batch back already (its later writes were refused with that
  /// error, so none of them committed on its own), or when the guard holds
  /// no batch.
  bool commit() {
    if (!held_) return false;
    if (!engine_.commit_batch()) return false;
    held_ = false;
    return true;
  }
  /// False when the engine refused to begin it: a batch is open already
  /// (batches do not nest), no file is open, beginning it met a disk
  /// failure (reported as any other), or a file was in use and the in-use
  /// handler gave up. The writes would then not be one batch, so a caller
  /// that needs one must not go on.
  bool held() const { return held_; }

 private:
  Engine& engine_;
  bool held_;
};

class KeyedFile;

/// Which records of a file a set operation takes (`KeyedFile::add_each_from`,
/// `erase_each`): those in which one of the `nonzero` number fields is not
/// zero, when any are given, and of them those whose `fields`, in the order
/// of `found_in`'s key `key`, are the value of a record of `found_in` in
/// that key (letter case folded as the key orders), when `found_in` is
/// given. The fields are the addresses of the selected file's buffer's
/// members. The records numbered in `except` are never taken.
struct Selection {
  std::vector<const double*> nonzero;
  const KeyedFile* found_in = nullptr;
  KeyId key = 0;
  std::vector<const void*> fields;
  std::vector<RecordNumber> except = {};
};

/// One data file and its record buffer, opened on an engine that outlives
/// it.
///
/// The position in the order of the selected key is one of: at start (after
/// set), in front of the first record (a backward skip ran past it), on a
/// record, or between two records (after set_at and after erase). Reads and
/// skips move from there; eof() and bof() are worked out from it on demand,
/// so they are right however the position was reached. skip() moves the
/// position only: pointer() still names the record last read or written.
class KeyedFile {
 public:
  /// `buffer` points at the record struct the layout describes; it and
  /// `engine` must outlive the file.
  KeyedFile(Engine& engine, const Layout& layout, void* buffer);
  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  const Layout& layout() const;
  std::string_view name() const;  ///< the file name, e.g. "QVMASTER.DAT"

  /// Open the file; error 2 when it does not exist, 46 or 47 when it is not
  /// one of ours or is damaged, 5 when it or its directory cannot be
  /// written or it is a symbolic link to nothing, 49 when another program
  /// holds it locked.
  void open();
  /// Create the file empty (atomically: it appears whole or not at all) and
  /// open it.
  void create();

  /// Where the file stands in its key order: which key, the position in it
  /// and the record last read, and which file made it. Only the file that
  /// made it reads it.
  class Position {
   public:
    /// The position of no file: `restore` refuses it.
    Position() = default;

   private:
    friend class KeyedFile;
    std::weak_ptr<const void> file_;  // the maker's identity; expires with it
    KeyId order_ = 0;
    int pos_ = 0;
    std::string bound_;
    RecordNumber ptr_ = 0;
    bool ptr_in_batch_ = false;   // the record number came from inside a batch
    std::uint64_t rollbacks_ = 0;  // the engine's rolled-back batches then
  };
  /// The position now, to be put back exactly by `restore` (a form that
  /// moves the file and then writes nothing hands the table its place back).
  /// The record buffer is not touched by either.
  Position position() const;
  /// Puts back a position this file made, key included. Refused with error
  /// 48, the file's position and pointer() left as they are, for a position
  /// that another file made (or no file), and for one whose record was read
  /// or written inside a batch when a batch has been rolled back since: a
  /// rolled-back add gives its record number back, and a later add may be
  /// given it for another record, which put() and erase() would then hit.
  void restore(const Position& position);

  // Positioning. Each selects the key whose order the reads and skips follow.
  /// No record is current. A forward read or skip starts at the first record
  /// of the key; a backward skip counts from the last record.
  void set(KeyId key);
  /// No record is current; the next forward read returns the first record
  /// whose key is at or after the value now in the buffer, and a backward skip
  /// of 1 lands on the record before it. When no record qualifies, eof() is
  /// true at once.
  void set_at(KeyId key);

  /// Read the record after (before) the current one into the buffer; it
  /// becomes current. Error 33 when there is none (the position stays).
  void next();
  void previous();

  /// For a pass that needs only some fields (a report): until `read_all`,
  /// next() fills only these fields of the buffer, given as the addresses of
  /// the buffer's members (`&rec.NUM`), and reads nothing else of the row;
  /// the other fields keep what they held. Every other read, the position
  /// and pointer() are as for a whole read. A record read in part is not
  /// rewritten: put() refuses it (error 5) until it is read whole. False,
  /// and every read stays whole, when an address is not that of a field of
  /// the buffer.
  bool read_only(const std::vector<const void*>& fields);
  /// Every read fills the whole buffer again; when the last read filled only
  /// some fields, the record it read is read again whole by its record
  /// number (the position, pointer() and the error code stay as they are;
  /// a record deleted since leaves the buffer cleared), so the buffer never
  /// holds parts of two records.
  void read_all();
  /// Move the position n records (n < 0: back) without reading. A forward
  /// skip stops on the last record; a backward skip that runs past the first
  /// leaves the position in front of it, with bof() true, and the next
  /// forward read returns the first record. From start, skip(n) lands on the
  /// nth record and skip(-n) on the record n places before the last.
  /// Returns the places moved: |n|, or fewer when a forward skip stopped on
  /// the last record or a backward one ran past the first (the place in
  /// front of it counts as one; from start a backward count begins on the
  /// last record).
  int skip(int n);
  /// True when a backward skip ran past the first record and nothing has
  /// moved the position since: it is in front of the first.
  bool in_front() const;
  /// True when the current record is the last of the key, and after set_at a
  /// value that no record reaches.
  bool eof();
  /// True when the current record is the first of the key, and after a
  /// backward skip ran past it.
  bool bof();

  /// Read the record whose value in `key` equals the buffer's (letter case
  /// folded as the key orders); error 35 when none. It becomes current.
  void get(KeyId key);
  /// The same for a value of `key` as `key_value` gives it.
  void get(KeyId key, const std::string& value);
  /// Read the record with this record number; error 33 when none holds it.
  void get(RecordNumber n);
  /// Record number of the record last read or written (0 for none).
  RecordNumber pointer() const;
  /// Number of records (every key holds every record).
  std::int64_t records() const;

  /// Limits the reads to a part of a key: `key` becomes the selected key,
  /// at start, and until the limit is lifted (`limit(key, 0)`) its reads,
  /// skips, eof, bof and `records_up_to` see only the records whose first
  /// `components` components have the values now in the buffer (letter
  /// case folded as the key orders): an item's entries in a key that starts
  /// with the item. `get` and `records()` are not limited; a narrowed pass
  /// reads whole records while the limit holds. Selecting another key with
  /// `set` or `set_at` leaves the limit aside until the key is selected
  /// again.
  void limit(KeyId key, std::size_t components);
  /// The number of records, or `most` when there are more: for a limited
  /// key, of the records within the limit, counted at most that far.
  std::int64_t records_up_to(std::int64_t most);
  /// The buffer's value in `key`, encoded as the key orders it: equal for
  /// two records exactly when the key finds one for the other.
  std::string key_value(KeyId key) const;

  /// Add the buffer as a new record; it becomes current. Error 40 when a
  /// unique key value is taken.
  void add();
  /// Rewrite the record last read or written (pointer()) from the buffer;
  /// error 40 as for add, 33 when there is none. The position follows the
  /// record.
  void put();
  /// Delete the record last read or written (pointer()); error 33 when there
  /// is none. Afterwards a backward skip of 1 lands on the record before it
  /// and a forward read returns the record after it; pointer() is 0.
  void erase();
  /// Blank every text field of the buffer and zero every number and date.
  void clear();
  /// The record buffer's bytes as they stand, and the buffer set back to
  /// bytes kept so: a form keeps the record it is adding while a read by key
  /// fills the buffer. The position and pointer() are not touched.
  std::string buffer_bytes() const;
  void set_buffer_bytes(std::string_view bytes);

  /// Sets the number fields given (members of this file's record buffer,
  /// none of them part of a key) to zero in every record, as one statement:
  /// the same as rewriting each record with them zeroed, without bringing a record
  /// through the buffer. Within the caller's batch, or committed and durable
  /// on its own; the buffer is untouched and the position is at start.
  void zero_each(std::initializer_list<const double*> fields);

  /// Adds to this file, as one statement, a record for every record of
  /// `from` that `which` selects (its fields are members of `from`'s
  /// buffer): each field of the same name and kind as one of `from`'s takes
  /// that field's value, every other field the value now in this file's
  /// buffer, and the keys are made from those values. Within the caller's
  /// batch, or committed and durable on its own. Error 40, nothing added,
  /// when a unique key value is taken; refused (5) for a file whose keys
  /// allow duplicates. The position is at start, the buffer untouched.
  void add_each_from(const KeyedFile& from, const Selection& which);
  /// Deletes, as one statement, every record that `which` selects (its
  /// fields are members of this file's buffer). Within the caller's batch,
  /// or committed and durable on its own; the position is at start.
  void erase_each(const Selection& which);

  int error_code() const;
  std::string_view error() const;

 private:
  friend class HeldAdds;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A keyed file over a record struct of its own type.
template <class R>
class DataFile : public KeyedFile {
 public:
  DataFile(Engine& engine, R& buffer) : KeyedFile(engine, R::layout(), &buffer) {}
};
