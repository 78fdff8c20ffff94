#include "processing/batch_run.h"

#include <string>
#include <utility>

void run_batch(Context& ctx, WindowSpec window, const std::function<const KeyedFile*()>& writes) {
  Window shown(ctx.screen, std::move(window));
  ctx.screen.hide_cursor();
  ctx.screen.flush();
  std::string refused;
  {
    WriteBatch batch(ctx.engine);
    // Without a batch the writes would each commit on their own: a run that
    // stopped part-way would stay half made.
    if (!batch.held()) return;
    if (const KeyedFile* failed = writes()) {
      refused = std::string(failed->error());
    } else {
      batch.commit();
      return;
    }
  }
  // The batch has been rolled back: nothing is held while the box waits.
  ctx.screen.stop(refused);
}
