#pragma once
/// Whether a file is one of ours and whole, checked when it is opened: first
/// on its raw header, before SQLite opens it (a file that is not ours is never
/// handed to SQLite, which could otherwise write to it, as a hot journal
/// rollback would), then once attached, through SQLite, its marks, its table,
/// columns and key indexes.

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "data/records.h"

/// Why a file is refused: the error code (46, 47, 49 or 5, 2 for a missing
/// file; 0 when it is not refused) and the reason, for the error text.
struct Refusal {
  int code = 0;
  std::string why;
};

/// Whether the data files of `dir` can be written: every write puts its
/// journal beside the file, so a directory that takes no new file (mounted
/// read-only, without write permission) refuses every file in it, however
/// writable the files themselves are. False, with `refusal` set (naming the
/// directory by its full path), when it cannot.
bool check_directory(const std::string& dir, Refusal* refusal);

/// Looks at the file's first 100 bytes; false, with `refusal` set, when the
/// file is missing, is a symbolic link to nothing, cannot be read or is not
/// one of ours. Then at what lies around it, which its first write or read
/// would meet: a file that is a link into a directory that cannot be written
/// (its journal goes there) is refused, and so is a journal beside it that
/// is a link or not a file, and a hot journal that, rolled back on copies of
/// the two, would damage it (a journal left by another file). A hot journal
/// that fits is left for SQLite to roll back.
bool check_header(const std::string& path, Refusal* refusal);

/// Checks the file attached as `schema`: its marks again (a hot journal may
/// have been rolled back), its table with every column and a unique index on
/// every key column, that it can be written, and, when it is no larger than
/// `quick_check_limit` bytes, every page and index entry of it (SQLite's
/// integrity check).
/// Returns an SQLite code; `refusal` is set when the file does not pass.
int check_attached(sqlite3* db, const std::string& schema, const Layout& layout, std::int64_t quick_check_limit,
                   Refusal* refusal);

/// The error code of an SQLite failure met while opening: 47 for a damaged
/// file, 5 when it cannot be opened for writing, 49 when another program
/// holds it locked, else 91.
int open_failure_code(int rc);
