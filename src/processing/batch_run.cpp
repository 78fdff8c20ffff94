#include "processing/batch_run.h"

#include <string>
#include <utility>

#include "data/file_error.h"

bool run_batch(Context& ctx, WindowSpec window, const std::function<const KeyedFile*()>& writes,
               const std::function<std::string()>& done) {
  Window shown(ctx.screen, std::move(window));
  ctx.screen.hide_cursor();
  ctx.screen.flush();
  std::string refused;
  // The run cannot be taken back, so the files as they stand are kept
  // first; a run whose snapshot could not be made does not start.
  int not_deleted = 0;
  if (const std::string folder = ctx.engine.snapshot_folder(); !folder.empty()) {
    const int kept = ctx.engine.snapshot(folder, &refused, &not_deleted);
    // Given up in the "File In Use" box: nothing has changed.
    if (kept == file_error::in_use) return false;
    if (kept != 0) {
      ctx.screen.stop(refused);
      return false;
    }
  }
  {
    WriteBatch batch(ctx.engine);
    // Without a batch the writes would each commit on their own: a run that
    // stopped part-way would stay half made.
    if (!batch.held()) return false;
    if (const KeyedFile* failed = writes()) {
      refused = std::string(failed->error());
    } else if (batch.commit()) {
      ctx.screen.set_status(done() + (not_deleted ? "; " + counted(not_deleted, "snapshot") + " not deleted" : ""));
      return true;
    } else {
      return false;
    }
  }
  // The batch has been rolled back: nothing is held while the box waits.
  ctx.screen.stop(refused);
  return false;
}

std::int32_t next_run_number(KeyedFile& history, KeyId by_run, const std::int32_t& run) {
  history.set(by_run);
  history.next();
  if (history.error_code() == file_error::not_available) return 1;
  return history.error_code() == 0 ? run + 1 : 0;
}
