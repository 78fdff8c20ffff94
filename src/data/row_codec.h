#pragma once
/// A record buffer and its table row: the record's fields bound to a
/// statement's parameters, and read back from a row, one column per field
/// (texts as UTF-8 TEXT converted from and to code page 437, the entry
/// number and dates as INTEGER, reals as REAL).

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

#include "data/records.h"

/// Binds the fields of the record at `record` to parameters first ..
/// first + fields - 1, in the layout's order. A text is bound where it lies
/// in the record, not copied: the record must stay as it is until the
/// statement has run and its bindings are cleared.
void bind_fields(sqlite3_stmt* s, int first, const Layout& layout, const void* record);

/// Fills the record at `record` from a row whose columns 1 .. fields are the
/// layout's fields (column 0 is the record number).
void read_fields(sqlite3_stmt* s, const Layout& layout, void* record);
/// Fills only `fields` (indexes into the layout's fields) from a row whose
/// columns 1 .. fields.size() are those fields in that order; the record's
/// other fields are left as they are.
void read_fields(sqlite3_stmt* s, const Layout& layout, const std::vector<std::size_t>& fields, void* record);

/// One field, at `p` in its record, from an SQL value (a function's
/// argument), as read_fields takes it from a column.
void read_value(sqlite3_value* v, const FieldDesc& f, unsigned char* p);

/// Blanks every text field of the record and zeroes every number and date.
void clear_fields(const Layout& layout, void* record);

/// A BLOB column of the current row.
std::string column_blob(sqlite3_stmt* s, int col);
/// The same into `into`, in the room it has (a key read at every step).
void column_blob_into(sqlite3_stmt* s, int col, std::string& into);
