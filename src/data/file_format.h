#pragma once
/// How a data file is laid out in SQLite, as far as more than one part of the
/// engine needs to know it: the marks that make a file ours and the names of
/// the columns that are not record fields. docs/data.md describes the whole
/// format.

#include <cstdint>
#include <string>

#include "data/records.h"

/// PRAGMA application_id of every data file ("QVF1").
constexpr std::uint32_t kApplicationId = 0x51564631;
/// PRAGMA user_version: the format version this program reads and writes.
constexpr std::uint32_t kUserVersion = 1;
/// The table's INTEGER PRIMARY KEY AUTOINCREMENT: the record number.
constexpr const char* kRecordColumn = "record_number";

/// The BLOB column that holds a key's encoded value ("key_QVMAST").
inline std::string key_column(const KeyDesc& k) { return "key_" + std::string(k.name); }
