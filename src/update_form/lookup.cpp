#include "update_form/lookup.h"

bool look_up(Context& ctx, Window& window, const std::function<void(Context&)>& table,
             const std::function<void()>& take, int back_to) {
  const std::int16_t saved = ctx.ACTION;
  ctx.ACTION = action::lookup;
  table(ctx);
  take();
  // The table hands back ACTION = 0 exactly when the user picked a record.
  const bool picked = ctx.ACTION == action::none;
  if (!picked) window.select(back_to);
  ctx.ACTION = saved;
  return picked;
}
