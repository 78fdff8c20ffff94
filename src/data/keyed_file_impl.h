#pragma once
/// What a `KeyedFile` keeps, shared by the files that implement it (data/
/// only): keyed_file.cpp positions and reads, keyed_file_write.cpp adds,
/// rewrites and deletes, keyed_file_open.cpp opens, creates and closes.
///
/// The position is a place in the selected key's order and the stored key of
/// the entry it is on or before (`bound`): reads and skips search the key's
/// index from there, so they stay right whatever was written since.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "data/engine_impl.h"
#include "data/key_encoding.h"
#include "data/keyed_file.h"
#include "data/statement_cache.h"

/// What a seek found.
enum class Found { yes, no, failed };

struct KeyedFile::Impl {
  Impl(Engine& e, const Layout& l, void* b) : engine(e), layout(l), buf(b), stmts(l) {
    cursor.settle = [this] { settle_bound(); };
  }

  Engine& engine;
  const Layout& layout;
  void* buf;
  /// Who made a Position: a Position holds it weakly, so a file made later
  /// at the same address is never taken for this one.
  std::shared_ptr<const void> identity = std::make_shared<const char>('\0');

  bool is_open = false;
  int open_error = file_error::file_not_found;
  std::string open_detail;
  std::string schema;
  std::int64_t count = 0;

  enum class Pos { start, front, on, between };
  KeyId order = 0;
  Pos pos = Pos::start;
  std::string bound;  ///< stored key of the record the position is on or before
  RecordNumber ptr = 0;
  /// Whether ptr was set inside a batch, and the engine's rolled-back batches
  /// then: after a rollback such a number may name no record, or a later one.
  bool ptr_in_batch = false;
  std::uint64_t ptr_rollbacks = 0;
  /// Inside a batch, the record number the next add gives, known from the
  /// last add there: valid while nothing else has added to or taken from
  /// the file (its count), inserted anywhere on the connection, or rolled
  /// a batch back since. 0: not known.
  RecordNumber next_number = 0;
  std::int64_t next_number_count = -1;
  std::uint64_t next_number_rollbacks = 0;
  /// Makes next_number the record number the next add gives; false when
  /// it cannot be known (a table without a sequence).
  bool know_next_number();
  /// Binds, from parameter `first` on, insert_numbered's parameters for
  /// `record` as record number `n`; `keys` (one a key) holds the stored
  /// keys until the statement has run.
  void bind_numbered(sqlite3_stmt* s, int first, const void* record, RecordNumber n, std::string* keys) const;
  /// Adds inside a batch as one statement: `rows` records (1, or
  /// kHeldRows), one after another at `records`, each row with its record
  /// number and every key; `last` gets the last one's number. `not_done`
  /// when it could not be done so (a number was taken after all), and the
  /// adds go the usual way; `duplicate` when a unique key value is taken,
  /// and nothing of it is added.
  enum class Numbered { done, duplicate, failed, not_done };
  Numbered add_numbered(const char* records, int rows, RecordNumber* last);
  std::vector<std::string> numbered_keys;
  /// The file's state after its add of `records` records, the last of them
  /// record `recno`.
  void added(RecordNumber recno, int records);

  int err = 0;
  std::string err_text;

  /// A limit on the reads of one key (KeyedFile::limit): only its entries
  /// in [limit_lo, limit_hi) are seen; none when limit_key is -1.
  KeyId limit_key = -1;
  std::string limit_lo, limit_hi;
  bool limited() const { return limit_key >= 0 && limit_key == order; }
  void bind_limit(sqlite3_stmt* s) const {
    if (!limited()) return;
    sqlite3_bind_blob(s, 3, limit_lo.data(), static_cast<int>(limit_lo.size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 4, limit_hi.data(), static_cast<int>(limit_hi.size()), SQLITE_STATIC);
  }

  StatementCache stmts;
  Cursor cursor;
  /// The record in the buffer was read with only the fields of a narrowed
  /// pass (StatementCache::narrow).
  bool partly_read = false;
  /// After a narrowed read in a transaction: `bound` is the stored key of
  /// record `ptr`, not read with it (a narrowed statement reads no key), and
  /// is fetched when it is needed, in that transaction at the latest
  /// (`settle_bound`, also run before the cursor is let go).
  bool bound_pending = false;
  /// False after a failure (already reported).
  bool settle_bound();
  bool key_of(RecordNumber n, std::string* key);

  // Errors (keyed_file.cpp).
  void ok() {
    err = 0;
    err_text.clear();
  }
  void set_error(int code, const std::string& detail = "");
  std::string file_name() const { return std::string(layout.file_name); }
  /// A failed SQLite call inside an operation: roll back and record the
  /// error; then a disk failure or damage goes to the program's handler,
  /// which may halt (throw), and a file in use outside a batch marks the
  /// operation as one to run again (`blocked`).
  void failed(int rc);
  bool not_open();
  /// The operation running met a file in use and undid what it had begun.
  bool blocked = false;
  /// Runs an operation from its start, and again for as long as it met a
  /// file in use and the engine's in-use handler asks for it.
  template <class Op>
  void retrying(Op op) {
    do {
      blocked = false;
      op();
    } while (blocked && engine.impl_->try_again(err_text));
  }

  /// Before a read: the read transaction of a run of reads, if one is open
  /// (Engine::begin_read).
  bool read_begun();
  /// Before a write: a read transaction ends first, so that the write
  /// commits on its own; no cursor survives it.
  void before_write() { engine.impl_->pause_read(); }
  /// The statement, prepared on first use; nullptr after a failure (already
  /// reported).
  sqlite3_stmt* statement(const StatementId& id);
  void set_pointer(RecordNumber n);
  std::string key_value(const KeyDesc& key) const { return encode_key(layout, key, buf); }
  std::string stored(const KeyDesc& key, RecordNumber n) const { return stored_key(layout, key, buf, n); }
  /// The column of a full row that holds the selected key.
  int order_column() const { return 1 + static_cast<int>(layout.fields.size()) + order; }

  // Positioning and reads (keyed_file.cpp).
  Found seek(Where where, bool descending, std::int64_t offset, const std::string& b);
  Found probe(Where where, const std::string& b);
  /// How many entries (at most `most`) satisfy `where` against `b`; -1
  /// after a failure (already reported).
  std::int64_t count_of(Where where, const std::string& b, std::int64_t most);
  Where ahead() const;
  void read_step(bool forward);
  /// Returns the places moved (KeyedFile::skip).
  int skip(int n);
  void limit(KeyId key, std::size_t components);
  std::int64_t records_up_to(std::int64_t most);
  bool at_end();
  bool at_beginning();
  /// The record whose value in `key` is the buffer's, or `*value` when given.
  void get_by_key(KeyId key, const std::string* value = nullptr);
  void get_by_number(RecordNumber n);
  void land_on_row(sqlite3_stmt* s, int missing);
  bool read_only(const std::vector<const void*>& fields);
  void read_all();
  /// The row a full-row statement stands on becomes the current record, in
  /// the order of the selected key.
  void take_row(sqlite3_stmt* s);

  // Writes (keyed_file_write.cpp).
  enum class Keys { unique, with_duplicates };
  void bind_keys(sqlite3_stmt* s, int first, RecordNumber n, Keys which, std::vector<std::string>& values) const;
  bool write_refused();
  bool step_write(sqlite3_stmt* s, bool* duplicate);
  bool exec(const char* sql);
  /// Runs one of the cached statements that take no parameters (an add's
  /// savepoint).
  bool exec(StatementKind kind);
  void add();
  void put();
  void erase();
  void zero_each(std::initializer_list<const double*> fields);
  /// The field of the layout whose place in the buffer is `address`.
  bool field_at(const void* address, std::size_t* index) const;
  /// The WHERE clause of `which` over this file's columns; false, with
  /// `why`, when it names no field of the file or selects by nothing.
  bool selection_sql(const Selection& which, std::string* sql, std::string* why) const;
  void add_each_from(const KeyedFile& from, const Selection& which);
  void erase_each(const Selection& which);
  /// Runs a set statement built by the two above; false after a failure or
  /// a refusal (the error set).
  bool run_set(const std::string& sql, bool bind_buffer, std::int64_t* changed);

  // Open, create and close (keyed_file_open.cpp).
  std::string path() const;
  std::string directory() const;
  void refuse(int code, const std::string& why);
  void detach();
  void open();
  void create();
  void close();
};
