#pragma once
/// The batch run: what posting and the period reset share. A run shows its
/// window (the user edits nothing in it) and makes all its writes as one
/// batch of the engine, so that the files hold either the whole run or none
/// of it, whatever stops it: a kill, a crash, a full disk.
///
///  - Before the batch begins, the files as they stand are kept in a
///    snapshot (`Engine::snapshot`, in the engine's snapshot folder), so
///    that the run can be undone by copying them back. A snapshot that
///    cannot be made stops the run before it starts, with the stop box and
///    the reason; a file another program holds brings up the "File In Use"
///    box first, and giving up there ends the run with nothing changed.
///    An old snapshot that could not be deleted does not stop the run: the
///    status line says so after what the run did.
///  - The window is shown at once, since the run reads no key that would
///    show it, and it closes when the run ends.
///  - `writes` makes the run's reads and writes and returns the file whose
///    operation failed, or nullptr when it went through to its end. Only
///    then is the batch committed, durably, before the run returns.
///  - A disk failure goes to the engine's failure handler (the program's
///    "Program Halt"), which ends the program; the batch is rolled back
///    first, so nothing of the run reaches the files.
///  - Any other error the run meets (a write the engine refuses) rolls the
///    batch back and stops with the stop box, which shows the error's text,
///    as the forms do after a write they could not make.

#include <cstdint>
#include <functional>
#include <string>

#include "data/keyed_file.h"
#include "context/context.h"
#include "screen/window.h"

/// Runs `writes` as one batch under `window`. True when the batch was
/// committed: the run is in the files, and the status line says what it did
/// (`done`, asked once it is in the files).
bool run_batch(Context& ctx, WindowSpec window, const std::function<const KeyedFile*()>& writes,
               const std::function<std::string()>& done);

/// The number of a history file's next run, for a file whose key `by_run`
/// starts with the run number from the newest down and whose buffer holds
/// the run number at `run`: the newest run's number plus 1, or 1 for an
/// empty file; 0 when the file could not be read (its error says why).
std::int32_t next_run_number(KeyedFile& history, KeyId by_run, const std::int32_t& run);
