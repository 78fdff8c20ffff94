#pragma once
/// Key values encoded so that comparing the bytes gives the key order: the
/// value of a key column, which is what every positioning searches.
///
/// Each component over its full size: texts over their full width with a-z
/// folded to A-Z and every other byte by its code page 437 value (blanks
/// count), the 16-bit entry number, the date and every other whole number
/// big-endian with the sign bit flipped, a real as its IEEE bits made to
/// sort (negatives inverted, -0 as +0). A component that sorts from the
/// highest down has its bytes inverted. A key that allows duplicates stores
/// the record number after the value (8 bytes, big-endian), which keeps
/// equal values in the order they were added and makes every stored key
/// unique. Every value of a key has the
/// same length, so the record number never reaches into the comparison of
/// two different values.

#include <cstddef>
#include <string>

#include "data/records.h"

/// One component, the field `f` whose value lies at `field`, appended to
/// `out`; a descending component has its bytes inverted.
void encode_component(std::string& out, const FieldDesc& f, const void* field, bool descending);
/// Whether the field (an index into the layout's fields) sorts from the
/// highest down in `key`.
bool descending_component(const KeyDesc& key, std::size_t field);
/// The value of the first `components` components of `key`: the bytes that
/// every value of the key with those components starts with.
std::string encode_key_prefix(const Layout& layout, const KeyDesc& key, const void* record, std::size_t components);

/// The value of `key` in the record at `record` (a struct as `layout`
/// describes).
std::string encode_key(const Layout& layout, const KeyDesc& key, const void* record);

/// The key column's content for record number `n`: the value, and for a key
/// with duplicates the record number after it.
std::string stored_key(const Layout& layout, const KeyDesc& key, const void* record, RecordNumber n);

/// The highest stored key a record with this encoded value can have: the
/// value itself for a unique key, the value with the largest record number
/// for a key with duplicates.
std::string last_stored_key(const KeyDesc& key, std::string value);
