#pragma once
/// How a field's variable becomes the text in its display format and how an
/// edited text goes back into the variable. Shared by the window's drawing
/// and its accept.

#include <string>
#include <string_view>

#include "screen/format.h"
#include "screen/window.h"

/// The variable shown in the format ("" when the field has no format or no
/// variable).
std::string field_text(const Binding& var, const Format& format);

/// The text read back into the variable: texts as they are, numbers and
/// dates through their parsers; a text that is no number or no date stores 0.
void store_field_text(const Binding& var, const Format& format, std::string_view text);

/// An entry field the cursor stops in: an entry with a display format. An
/// entry without one is a pass-through.
inline bool edits(const FieldSpec& field) {
  return field.kind == FieldKind::entry && field.format.kind != FormatKind::none && field.format.width > 0;
}
