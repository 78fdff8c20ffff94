/*
 * Writes the SQL for one open file from its layout and keeps each prepared statement in a numbered
 * slot. A lookup that finds its slot empty comes to prepare, where sql makes the text and
 * prepare_text compiles it and fills the slot. open has to come first, as it sets the connection,
 * the table name and the slots that lookups index. A narrowed pass has slots of its own, dropped
 * when the pass changes or the cache is cleared.
 */
#include "data/statement_cache.h"

#include <utility>

#include "data/file_format.h"

// The seek forms' slots count four kinds of Where.
static_assert(static_cast<int>(Where::before) == 3);

// Only a reference is kept, so the layout must outlive the cache.
StatementCache::StatementCache(const Layout& layout) : layout_(layout) {}

void StatementCache::open(sqlite3* db, std::string table) {
  clear();
  db_ = db;
  table_ = std::move(table);
  // Sized here once, because get indexes without a check: 12 slots for the whole file and 42 for
  // each key, so 96 for a layout of two keys.
  slots_.resize(kFileKinds + layout_.keys.size() * kPerKey);
}

void StatementCache::clear() {
  slots_.clear();
  widen();
}

void StatementCache::narrow(std::vector<std::size_t> fields) {
  narrow_fields_ = std::move(fields);
  // Emptied before the resize, which alone would keep statements prepared for the previous fields.
  narrow_slots_.clear();
  if (!narrow_fields_.empty()) narrow_slots_.resize(layout_.keys.size() * kWheres);
}

void StatementCache::widen() { narrow(std::vector<std::size_t>()); }

sqlite3_stmt* StatementCache::prepare(Stmt& slot, const StatementId& id, int* rc) {
  return prepare_text(slot, sql(id), rc);
}

sqlite3_stmt* StatementCache::prepare_narrow(Stmt& slot, KeyId key, Where where, int* rc) {
  std::string cols = quoted(kRecordColumn);
  // The record number is column 0 and the pass's field j is column j + 1: fields {0, 2} come back
  // as columns 1 and 2.
  for (std::size_t f : narrow_fields_) cols += ", " + quoted(layout_.fields[f].name);
  return prepare_text(slot, seek_sql(cols, key, where, false, true), rc);
}

sqlite3_stmt* StatementCache::prepare_text(Stmt& slot, const std::string& text, int* rc) {
  sqlite3_stmt* made = nullptr;
  *rc = sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr);
  // A refused text leaves the slot empty, so the next lookup tries to prepare it again.
  if (*rc != SQLITE_OK) {
    sqlite3_finalize(made);
    return nullptr;
  }
  slot = Stmt(made);
  return made;
}

std::string StatementCache::all_columns() const {
  std::string cols = quoted(kRecordColumn);
  for (const auto& f : layout_.fields) cols += ", " + quoted(f.name);
  for (const auto& k : layout_.keys) cols += ", " + quoted(key_column(k));
  return cols;
}

std::string StatementCache::sql(const StatementId& id) const {
  const auto& keys = layout_.keys;
  const int n = static_cast<int>(layout_.fields.size());
  const std::string record = quoted(kRecordColumn);
  switch (id.kind) {
    case StatementKind::get_by_number:
      return "SELECT " + all_columns() + " FROM " + table_ + " WHERE " + record + " = ?1";

    // Prepared once: an add runs them every time.
    case StatementKind::savepoint: return "SAVEPOINT qv_add";
    case StatementKind::release: return "RELEASE qv_add";
    case StatementKind::rollback_to: return "ROLLBACK TO qv_add";

    case StatementKind::insert: {
      // The keys with duplicates need the new record number: they are set
      // by set_duplicate_keys after the insert.
      std::string cols, params;
      for (int i = 0; i < n; ++i) {
        cols += (i ? ", " : "") + quoted(layout_.fields[i].name);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
      }
      for (std::size_t k = 0; k < keys.size(); ++k) {
        // A skipped key still uses up its number: with 3 fields and keys unique, duplicate,
        // unique, the key parameters are ?4 and ?6, so callers can bind by key index alone.
        if (keys[k].duplicates) continue;
        cols += ", " + quoted(key_column(keys[k]));
        params += ", ?" + std::to_string(n + 1 + static_cast<int>(k));
      }
      return "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + params + ")";
    }

    case StatementKind::set_duplicate_keys: {
      std::string set;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!keys[k].duplicates) continue;
        set += (set.empty() ? "" : ", ") + quoted(key_column(keys[k])) + " = ?" + std::to_string(k + 2);
      }
      return "UPDATE " + table_ + " SET " + set + " WHERE " + record + " = ?1";
    }

    case StatementKind::insert_numbered:
    case StatementKind::insert_numbered_rows: {
      // Row r's parameters follow row r - 1's: ?(r*per+1) .. ?(r*per+per).
      const int rows = id.kind == StatementKind::insert_numbered ? 1 : kHeldRows;
      const int per = n + 1 + static_cast<int>(keys.size());
      std::string cols = record;
      for (int i = 0; i < n; ++i) cols += ", " + quoted(layout_.fields[i].name);
      for (const KeyDesc& k : keys) cols += ", " + quoted(key_column(k));
      std::string values;
      for (int r = 0; r < rows; ++r) {
        const int at = r * per;
        // The record number is first in the column list but last among the row's parameters, as in
        // rewrite. With 3 fields and 2 keys, per is 6: row 0 is (?6, ?1 .. ?5) and row 1 is (?12,
        // ?7 .. ?11).
        values += (r ? ", (?" : "(?") + std::to_string(at + per);
        for (int i = 1; i < per; ++i) values += ", ?" + std::to_string(at + i);
        values += ")";
      }
      return "INSERT INTO " + table_ + " (" + cols + ") VALUES " + values;
    }

    case StatementKind::last_number: {
      // The table is "schema"."name": its schema's sequence table.
      const std::size_t dot = table_.find("\".\"");
      // In "main"."T" the match is at 5, the quote that closes the schema; taking one character
      // more keeps that quote.
      const std::string schema = dot == std::string::npos ? "main" : table_.substr(0, dot + 1);
      return "SELECT seq FROM " + schema + ".sqlite_sequence WHERE name = '" + std::string(layout_.prefix) + "'";
    }

    case StatementKind::rewrite: {
      std::string set;
      for (int i = 0; i < n; ++i) set += (i ? ", " : "") + quoted(layout_.fields[i].name) + " = ?" + std::to_string(i + 1);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        set += ", " + quoted(key_column(keys[k])) + " = ?" + std::to_string(n + 1 + static_cast<int>(k));
      }
      return "UPDATE " + table_ + " SET " + set + " WHERE " + record + " = ?" +
             std::to_string(n + 1 + static_cast<int>(keys.size()));
    }

    case StatementKind::rewrite_fields: {
      // No key column is set, so SQLite leaves every key index alone.
      std::string set, same;
      for (int i = 0; i < n; ++i)
        set += (i ? ", " : "") + quoted(layout_.fields[i].name) + " = ?" + std::to_string(i + 1);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        // A row whose stored keys differ from those bound does not match, so the update changes no
        // row rather than leaving key columns that disagree with the fields.
        same += " AND " + quoted(key_column(keys[k])) + " = ?" + std::to_string(n + 1 + static_cast<int>(k));
      }
      return "UPDATE " + table_ + " SET " + set + " WHERE " + record + " = ?" +
             std::to_string(n + 1 + static_cast<int>(keys.size())) + same;
    }

    case StatementKind::scan:
      return "SELECT " + all_columns() + " FROM " + table_ + " ORDER BY " + record;

    case StatementKind::get_by_key: {
      const std::string kc = quoted(key_column(keys[id.key]));
      return "SELECT " + all_columns() + " FROM " + table_ + " WHERE " + kc + " >= ?1 AND " + kc + " <= ?2 ORDER BY " +
             kc + " LIMIT 1";
    }

    case StatementKind::erase:
      return "DELETE FROM " + table_ + " WHERE " + record + " = ?1 RETURNING " + quoted(key_column(keys[id.key]));

    case StatementKind::seek: {
      const std::string k = quoted(key_column(keys[id.key]));
      return seek_sql(id.full ? all_columns() : k + ", " + record, id.key, id.where, id.descending, id.full,
                      id.limited);
    }

    case StatementKind::count:
      // The limit sits inside the subquery, so the walk over the entries can stop early: with 500
      // matches and ?2 at 10 the answer is 10.
      return "SELECT count(*) FROM (SELECT 1 FROM " + table_ + conditions(id.key, id.where, id.limited) +
             " LIMIT ?2)";
  }
  return "";
}

std::string StatementCache::conditions(KeyId key, Where where, bool limited) const {
  const std::string k = quoted(key_column(layout_.keys[key]));
  std::string c;
  switch (where) {
    case Where::none: break;
    case Where::after: c = k + " > ?1"; break;
    case Where::at_or_after: c = k + " >= ?1"; break;
    case Where::before: c = k + " < ?1"; break;
  }
  // The numbers ?3 and ?4 stay the same whether or not ?1 is in the text. Where::before with a
  // limit gives k < ?1 AND k >= ?3 AND k < ?4.
  if (limited) c += (c.empty() ? "" : " AND ") + k + " >= ?3 AND " + k + " < ?4";
  return c.empty() ? "" : " WHERE " + c;
}

std::string StatementCache::seek_sql(const std::string& columns, KeyId key, Where where, bool descending,
                                     bool full, bool limited) const {
  const std::string k = quoted(key_column(layout_.keys[key]));
  // The offset counts from 0 in the chosen order, so a descending seek with ?2 at 0 gives the
  // highest matching entry.
  return "SELECT " + columns + " FROM " + table_ + conditions(key, where, limited) + " ORDER BY " + k +
         (descending ? " DESC" : " ASC") + (full ? "" : " LIMIT 1 OFFSET ?2");
}
