#include "platform/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/command_groups.h"

namespace {

// Every signal whose default ends the program and that can be caught, but
// for the crashes below and the two that are ignored; the real-time signals
// (SIGRTMIN to SIGRTMAX, known only at run time) end it too.
constexpr int kEndSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGIO,
    SIGXCPU, SIGTRAP, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A write that meets them fails instead (EPIPE, EFBIG), and the printer
// prompt or the "Program Halt" box says so; sent from outside, they do
// nothing.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
// Stops, from the shell's job control or from outside: the terminal is given
// back, the program stops, and when it goes on it takes the terminal again
// and draws the screen anew.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What the signal handlers need, prepared before any mode is changed. Only
// plain data: a handler may run at any moment.
struct Restore {
  volatile sig_atomic_t active = 0;
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};  // the program's own settings
  volatile sig_atomic_t taken = 0;  // the terminal is ours, stopped or not
  // The bytes that take the terminal again, kept as `leave` is.
  char enter[2][kEnterMax] = {};
  volatile sig_atomic_t enter_size[2] = {0, 0};
  volatile sig_atomic_t enter_slot = 0;
  // The bytes that give the terminal back. They change as the terminal
  // answers: the new text goes into the slot not in use, then `slot` flips,
  // so a handler always finds a whole text.
  char leave[2][kLeaveMax] = {};
  volatile sig_atomic_t leave_size[2] = {0, 0};
  volatile sig_atomic_t slot = 0;
  volatile int wake_fd = -1;  // the write end of the resize pipe
  bool installed[NSIG] = {};
  struct sigaction old[NSIG] = {};
};
Restore g_restore;

void write_raw(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// Async-signal-safe: write(), tcflush() and tcsetattr() only.
void give_back() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  const int slot = g_restore.slot;
  write_raw(g_restore.out_fd, {g_restore.leave[slot], static_cast<std::size_t>(g_restore.leave_size[slot])});
  tcflush(g_restore.in_fd, TCIFLUSH);
  tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.saved);
}

// Wakes the wait for a key, which then draws the whole screen again.
void wake() {
  const int fd = g_restore.wake_fd;
  if (fd >= 0) {
    const char c = 0;
    const ssize_t n = write(fd, &c, 1);  // a full pipe already holds a wake-up
    (void)n;
  }
}

// Async-signal-safe: puts the terminal back in the program's modes, when
// the program holds it and is in the foreground of its terminal.
void take_again() {
  if (!g_restore.taken || tcgetpgrp(g_restore.in_fd) != getpgrp()) return;
  tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.raw);
  const int slot = g_restore.enter_slot;
  write_raw(g_restore.out_fd, {g_restore.enter[slot], static_cast<std::size_t>(g_restore.enter_size[slot])});
  g_restore.active = 1;
  wake();
}

extern "C" void on_resize_signal(int) {
  const int saved_errno = errno;
  wake();
  errno = saved_errno;
}

// A stop: the terminal given back (when the program has it in the
// foreground: in the background the terminal is another program's), the
// stop itself with the default action, and, once continued, the terminal
// taken again.
extern "C" void on_stop_signal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGTSTP) give_back();
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);  // stopped here until SIGCONT
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(sig, &ours, nullptr);
  take_again();
  errno = saved_errno;
}

// Continued after a stop that could not be caught (SIGSTOP): the shell may
// have changed the terminal's settings meanwhile.
extern "C" void on_continue_signal(int) {
  const int saved_errno = errno;
  take_again();
  errno = saved_errno;
}

// The signal's name as the shell's `kill -l` gives it, or null.
const char* signal_name(int sig) {
  struct Named {
    int sig;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
      {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"}, {SIGIO, "SIGIO"},         {SIGXCPU, "SIGXCPU"}, {SIGTRAP, "SIGTRAP"},
      {SIGSYS, "SIGSYS"},   {SIGSEGV, "SIGSEGV"},     {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
      {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
#ifdef SIGPWR
      {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, "SIGSTKFLT"},
#endif
  };
  for (const Named& n : kNames) {
    if (n.sig == sig) return n.name;
  }
  return nullptr;
}

// One line on the standard error, once the terminal is given back: "ended
// by SIGTERM", or "ended by signal 40" for one without a name of its own.
// Async-signal-safe: the text is put together in place.
void say_ended(int sig) {
  char line[64];
  std::size_t n = 0;
  auto put = [&](std::string_view s) {
    for (char c : s) {
      if (n < sizeof line) line[n++] = c;
    }
  };
  put("quorvesta: ended by ");
  if (const char* name = signal_name(sig)) {
    put(name);
  } else {
    char digits[12];
    int k = 0;
    for (int v = sig; v > 0 && k < 12; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
    put("signal ");
    while (k > 0) put({&digits[--k], 1});
  }
  put("\n");
  write_raw(STDERR_FILENO, {line, n});
}

extern "C" void on_end_signal(int sig) {
  give_back();
  end_command_groups();
  say_ended(sig);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);  // delivered with the default action once this handler returns
}

extern "C" void on_crash_signal(int sig, siginfo_t* info, void*) {
  give_back();
  end_command_groups();
  say_ended(sig);
  sigaction(sig, &g_restore.old[sig], nullptr);
  // A fault happens again when the instruction is retried, now under the
  // previous action; a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

// `block_all`: every other signal waits while the handler runs.
void install(int sig, void (*handler)(int), bool block_all = false) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  if (block_all) {
    sigfillset(&sa.sa_mask);
  } else {
    sigemptyset(&sa.sa_mask);
  }
  sa.sa_flags = SA_RESTART;
  if (sigaction(sig, &sa, &g_restore.old[sig]) == 0) g_restore.installed[sig] = true;
}

// For a signal still at its default: one ignored when the program started
// (under nohup) stays ignored, and one that a sanitizer or profiler has taken
// stays theirs. One ending at a time: a second signal waits until the first
// has given the terminal back, and then finds nothing left to do but end.
void install_over_default(int sig, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
    return;
  install(sig, handler, true);
}

void install_crash(int sig) {
  struct sigaction sa {};
  sa.sa_sigaction = on_crash_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  if (sigaction(sig, &sa, &g_restore.old[sig]) == 0) g_restore.installed[sig] = true;
}

void uninstall_all() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_restore.installed[sig]) continue;
    sigaction(sig, &g_restore.old[sig], nullptr);
    g_restore.installed[sig] = false;
  }
}


// A text into the slot of a pair not in use, then the pair's slot flipped,
// so that a handler always finds a whole text.
template <std::size_t N>
void publish(char (&texts)[2][N], volatile sig_atomic_t (&sizes)[2], volatile sig_atomic_t& slot,
             std::string_view bytes) {
  const int next = 1 - slot;
  const std::size_t n = std::min(bytes.size(), N);
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), texts[next]);
  sizes[next] = static_cast<sig_atomic_t>(n);
  slot = next;
}

}  // namespace

void signals_prepare(int in_fd, int out_fd, const termios& saved, const termios& raw, int wake_fd) {
  g_restore.in_fd = in_fd;
  g_restore.out_fd = out_fd;
  g_restore.saved = saved;
  g_restore.raw = raw;
  g_restore.wake_fd = wake_fd;
}

void signals_set_leave(std::string_view bytes) {
  publish(g_restore.leave, g_restore.leave_size, g_restore.slot, bytes);
}

void signals_set_enter(std::string_view bytes) {
  publish(g_restore.enter, g_restore.enter_size, g_restore.enter_slot, bytes);
}

void signals_take() {
  g_restore.active = 1;
  g_restore.taken = 1;
  for (int sig : kCrashSignals) install_crash(sig);
  for (int sig : kEndSignals) install_over_default(sig, on_end_signal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_over_default(sig, on_end_signal);
  for (int sig : kIgnoredSignals) install_over_default(sig, SIG_IGN);
  for (int sig : kStopSignals) install_over_default(sig, on_stop_signal);
  install(SIGCONT, on_continue_signal);
  install(SIGWINCH, on_resize_signal);
}

void signals_forget_terminal() { g_restore.active = 0; }

void signals_release() {
  g_restore.taken = 0;
  give_back();
  uninstall_all();
  g_restore.wake_fd = -1;
}
