#include "platform/command_groups.h"

#include <signal.h>

#include <atomic>

namespace {

// Lock-free, so that a signal handler may read them at any moment. 0 is a
// free slot.
std::atomic<pid_t> g_groups[8];
static_assert(std::atomic<pid_t>::is_always_lock_free);

}  // namespace

void note_command_group(pid_t group) {
  for (auto& slot : g_groups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) return;
  }
}

void forget_command_group(pid_t group) {
  for (auto& slot : g_groups) {
    pid_t noted = group;
    if (slot.compare_exchange_strong(noted, 0)) return;
  }
}

void end_command_groups() {
  for (auto& slot : g_groups) {
    const pid_t group = slot.load();
    if (group <= 0) continue;
    kill(-group, SIGTERM);
    kill(-group, SIGCONT);
  }
}
