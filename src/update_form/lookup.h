#pragma once
/// The look-up call: how a form or a window lets the user pick a related
/// record from another file's table, and takes the answer. The update
/// form's look-up triggers and the single group window make it.

#include <functional>

#include "context/context.h"
#include "screen/window.h"

/// Saves ACTION and sets it to 4, calls `table`, runs `take` on what the
/// table left in its file's record buffer (picked or not: the caller's field
/// shows it either way) and, when nothing was picked, makes `back_to` the
/// window's next field to edit; then puts ACTION back as it was. The caller
/// has put the key value the table starts from into that buffer. True when
/// the user picked a record.
bool look_up(Context& ctx, Window& window, const std::function<void(Context&)>& table,
             const std::function<void()>& take, int back_to);
