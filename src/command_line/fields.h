#pragma once
/// A record's fields as the texts of CSV fields, and back: texts as UTF-8
/// without their trailing blanks, the entry number as a whole number, dates
/// in ISO 8601 ("2027-01-02", empty for no date), reals in the shortest form
/// that reads back to the same double ("0.1", "-12.5", "1e+20").

#include <string>
#include <string_view>

#include "data/records.h"

/// The field of the record at `record` as CSV text.
std::string field_text(const FieldDesc& field, const void* record);

/// Reads `text` (UTF-8) into the field of the record at `record`. A date
/// may also be in the program's own form ("1/02/27"), a real also as its
/// forms show it ("12.50-"). False, with `why` set and the field left as it
/// was, when the text does not fit the field: a text longer than its width,
/// holding a line break or a character that the record's character set
/// lacks; a number that is none, or too large; a date that is none.
bool read_field_text(const FieldDesc& field, std::string_view text, void* record, std::string* why);

/// The field of `layout` of that name; null when it has none.
const FieldDesc* field_named(const Layout& layout, std::string_view name);
