#pragma once
/// The prepared statements of one open file, each named by what it does and
/// prepared from the file's layout on first use.
///
/// Every kind of statement has a slot of its own: the kinds that concern the
/// whole file once, the kinds that concern one key once for every key, and
/// the seeks once for every key and every form of seek. No two statements
/// can share a slot, whatever the number of keys.

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/sqlite_util.h"

/// Which entries of a key a seek looks at, relative to the bound ?1.
enum class Where { none, after, at_or_after, before };

/// How many rows one statement of held adds inserts (HeldAdds).
inline constexpr int kHeldRows = 64;

/// What a statement does. The parameters are listed as the callers bind
/// them; n is the number of fields, k a key's index.
enum class StatementKind {
  // The whole file.
  get_by_number,       ///< the full row with record number ?1
  insert,              ///< a new row: fields ?1..?n, each unique key k at ?(n+1+k)
  set_duplicate_keys,  ///< of row ?1, each key k that allows duplicates from ?(k+2)
  rewrite,             ///< row ?(n+1+keys): fields ?1..?n, every key k at ?(n+1+k)
  rewrite_fields,      ///< as rewrite, the fields only, where the row's every key k is ?(n+1+k)
  scan,                ///< every full row, in record number order
  savepoint,           ///< SAVEPOINT qv_add: an add's own savepoint
  release,             ///< RELEASE qv_add
  rollback_to,         ///< ROLLBACK TO qv_add
  insert_numbered,     ///< as rewrite's parameters: a new row with its record number and every key
  last_number,         ///< the highest record number ever given (the table's AUTOINCREMENT sequence)
  insert_numbered_rows,  ///< kHeldRows rows as insert_numbered's, row r's parameters r * (n + 1 + keys) on
  // One key.
  get_by_key,          ///< the first full row whose key lies in [?1, ?2]
  erase,               ///< deletes row ?1, returning its value of the key
  // One key and one form of seek: the entries that satisfy `where` against
  // ?1, in the key's order or (descending) against it. A full seek reads
  // whole rows from the first such entry on, so that it can be stepped from
  // entry to entry; otherwise it reads the one entry at offset ?2, and only
  // what the index holds (key value and record number), touching no table
  // page. A limited seek or count looks only at the entries in [?3, ?4).
  seek,
  /// One key and one form of seek: how many entries (at most ?2) satisfy
  /// `where` against ?1.
  count,
};

/// One statement: its kind and, for the kinds of one key, which key; for a
/// seek also its form.
struct StatementId {
  StatementKind kind;
  KeyId key = 0;
  Where where = Where::none;
  bool descending = false;
  bool full = false;
  bool limited = false;
};

/// A full row's columns: the record number (0), the fields (1..n), then each
/// key's column (n+1+k).
class StatementCache {
 public:
  explicit StatementCache(const Layout& layout);

  /// Ready for a file attached as `table` ("schema"."QVM") on `db`.
  void open(sqlite3* db, std::string table);
  /// Finalizes every statement: before the file is detached or closed.
  void clear();
  /// The file's table as statements name it ("schema"."QVM").
  const std::string& table() const { return table_; }

  /// The statement, prepared on first use; nullptr with `*rc` set when
  /// SQLite refuses to prepare it. (Every read asks for one: the lookup is
  /// inline.)
  sqlite3_stmt* get(const StatementId& id, int* rc) {
    Stmt& s = slots_[slot(id)];
    return s.get() ? s.get() : prepare(s, id, rc);
  }

  /// A pass that reads only some fields (indexes into the layout's fields,
  /// in the layout's order): until `widen`, `narrow_seek` gives the forward
  /// full seeks over the record number and those fields, in that order (the
  /// key's column is left to be read when needed). Any statement it gave out
  /// before is finalized.
  void narrow(std::vector<std::size_t> fields);
  void widen();
  /// The fields of the pass; empty when there is none.
  const std::vector<std::size_t>& narrowed() const { return narrow_fields_; }
  /// A forward full seek of the pass (`where` is not Where::before),
  /// prepared on first use; nullptr with `*rc` set when SQLite refuses it.
  sqlite3_stmt* narrow_seek(KeyId key, Where where, int* rc) {
    Stmt& s = narrow_slots_[static_cast<std::size_t>(key) * kWheres + static_cast<std::size_t>(where)];
    return s.get() ? s.get() : prepare_narrow(s, key, where, rc);
  }

 private:
  static constexpr std::size_t kFileKinds = 12;  // get_by_number .. insert_numbered_rows
  static constexpr std::size_t kSeekForms = 4 * 2 * 2 * 2;  // where x descending x full x limited
  static constexpr std::size_t kCountForms = 4 * 2;         // where x limited
  static constexpr std::size_t kPerKey = 2 + kSeekForms + kCountForms;  // get_by_key, erase, seeks, counts
  static constexpr std::size_t kWheres = 4;

  std::size_t slot(const StatementId& id) const {
    const std::size_t key = kFileKinds + static_cast<std::size_t>(id.key) * kPerKey;
    switch (id.kind) {
      case StatementKind::get_by_number: return 0;
      case StatementKind::insert: return 1;
      case StatementKind::set_duplicate_keys: return 2;
      case StatementKind::rewrite: return 3;
      case StatementKind::rewrite_fields: return 4;
      case StatementKind::scan: return 5;
      case StatementKind::savepoint: return 6;
      case StatementKind::release: return 7;
      case StatementKind::rollback_to: return 8;
      case StatementKind::insert_numbered: return 9;
      case StatementKind::last_number: return 10;
      case StatementKind::insert_numbered_rows: return 11;
      case StatementKind::get_by_key: return key;
      case StatementKind::erase: return key + 1;
      case StatementKind::seek:
        return key + 2 +
               ((static_cast<std::size_t>(id.where) * 2 + (id.descending ? 1 : 0)) * 2 + (id.full ? 1 : 0)) * 2 +
               (id.limited ? 1 : 0);
      case StatementKind::count:
        return key + 2 + kSeekForms + static_cast<std::size_t>(id.where) * 2 + (id.limited ? 1 : 0);
    }
    return 0;
  }
  sqlite3_stmt* prepare(Stmt& slot, const StatementId& id, int* rc);
  sqlite3_stmt* prepare_narrow(Stmt& slot, KeyId key, Where where, int* rc);
  sqlite3_stmt* prepare_text(Stmt& slot, const std::string& text, int* rc);
  std::string sql(const StatementId& id) const;
  std::string all_columns() const;
  std::string seek_sql(const std::string& columns, KeyId key, Where where, bool descending, bool full,
                       bool limited = false) const;
  std::string conditions(KeyId key, Where where, bool limited) const;

  const Layout& layout_;
  sqlite3* db_ = nullptr;
  std::string table_;
  std::vector<Stmt> slots_;
  std::vector<std::size_t> narrow_fields_;
  std::vector<Stmt> narrow_slots_;
};
