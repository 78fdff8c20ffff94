#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "base/keys.h"
#include "base/program_end.h"
#include "platform/command_groups.h"

namespace {

// Turned on at start, in this order.
constexpr std::string_view kEnter =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?25l"    // cursor hidden
    "\x1b[?7l"     // autowrap off
    "\x1b=";       // keypad in application mode, so keypad Enter is never Ctrl+J (tmux)
constexpr std::string_view kUnderline = "\x1b[3 q";  // DECSCUSR: the PC's blinking underline
// The mouse: presses, releases and the wheel reported (1000), in the SGR
// form (1006), which has no limit on the column and tells a release apart.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// The questions. The device attributes, which every terminal answers, come
// last: answers come in order, so theirs closes the rest.
constexpr std::string_view kAskKitty = "\x1b[?u";
constexpr std::string_view kAskCursor = "\x1bP$q q\x1b\\";  // DECRQSS for DECSCUSR
constexpr std::string_view kAskAttributes = "\x1b[c";
// The keyboard protocols, on and off.
constexpr std::string_view kKittyOn = "\x1b[>1u";  // disambiguate escape codes
constexpr std::string_view kKittyOff = "\x1b[<u";
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4m";
// Turned off again in reverse order, around the keyboard protocol and the
// cursor style. The scrolling margins go first: the writer resets them at
// once, but a crash may come between.
constexpr std::string_view kLeaveFirst = "\x1b[r";
constexpr std::string_view kLeaveLast =
    "\x1b>"
    "\x1b[?7h"
    "\x1b[?25h"
    "\x1b[0m"
    "\x1b[?1049l";
constexpr std::string_view kCursorStyleBack = "\x1b[0 q";  // DECSCUSR, with the style put in
constexpr std::size_t kLeaveMax = 96;
static_assert(kLeaveFirst.size() + kMouseOff.size() + kModifyOtherKeysOff.size() + kCursorStyleBack.size() +
                  kLeaveLast.size() <=
              kLeaveMax);
// What takes the terminal again after a stop: the modes, the mouse, the
// keyboard protocol the answers chose and the cursor.
constexpr std::size_t kEnterMax = 64;
static_assert(kEnter.size() + kMouseOn.size() + kModifyOtherKeysOn.size() + kUnderline.size() <= kEnterMax);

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
bool g_started = false;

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

// The notice, broken into lines that fit `width` columns.
std::string notice(int width) {
  std::string out = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
  std::string_view text = PosixTerminal::kTooSmall;
  std::size_t line = 0;
  while (!text.empty()) {
    std::size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    if (line > 0 && line + 1 + word.size() > static_cast<std::size_t>(width)) {
      out += "\r\n";
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

// QUORVESTA_MOUSE: "off" (in any capitals) or "0" turns the mouse off.
bool mouse_wanted(const char* setting) {
  std::string v = setting ? setting : "";
  for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return v != "off" && v != "0";
}

}  // namespace

PosixTerminal::PosixTerminal(int in_fd, int out_fd, const char* term, const char* colorterm, const char* no_color,
                             const char* mouse)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      shapes_cursor_(!vt_console(term ? term : "")),
      asks_cursor_(shapes_cursor_ && !std::string_view(term ? term : "").starts_with("screen")),
      mouse_(mouse_wanted(mouse)),
      writer_(colour_mode(term ? term : "", colorterm ? colorterm : "", no_color ? no_color : "")) {}

PosixTerminal::~PosixTerminal() { stop(); }

bool PosixTerminal::start(std::string* error) {
  if (started_) return true;
  if (g_started) {
    *error = "The terminal is already in use.";
    return false;
  }
  if (!isatty(in_fd_) || !isatty(out_fd_)) {
    *error = "Quorvesta needs a terminal: its input and output must be a terminal.";
    return false;
  }
  termios saved{};
  if (tcgetattr(in_fd_, &saved) != 0) {
    *error = "The terminal's settings cannot be read.";
    return false;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = "The terminal cannot be watched for resizing.";
    return false;
  }

  g_restore.in_fd = in_fd_;
  g_restore.out_fd = out_fd_;
  g_restore.saved = saved;
  publish_leave();  // nothing answered yet
  g_restore.wake_fd = pipe_fds[1];
  wake_read_fd_ = pipe_fds[0];
  wake_write_fd_ = pipe_fds[1];
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_restore.raw = raw;
  publish_enter();

  // From here on a signal gives the terminal back.
  g_restore.active = 1;
  g_restore.taken = 1;
  g_started = started_ = true;
  for (int sig : kCrashSignals) install_crash(sig);
  for (int sig : kEndSignals) install_over_default(sig, on_end_signal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_over_default(sig, on_end_signal);
  for (int sig : kIgnoredSignals) install_over_default(sig, SIG_IGN);
  for (int sig : kStopSignals) install_over_default(sig, on_stop_signal);
  install(SIGCONT, on_continue_signal);
  install(SIGWINCH, on_resize_signal);

  if (tcsetattr(in_fd_, TCSADRAIN, &raw) != 0) {
    g_restore.active = 0;
    stop();
    *error = "The terminal cannot be put in raw mode.";
    return false;
  }

  output_failed_ = false;
  std::string enter(kEnter);
  if (mouse_) enter += kMouseOn;
  enter += kAskKitty;
  if (asks_cursor_) enter += kAskCursor;
  enter += kAskAttributes;
  // After the question, so that the answer is the terminal's own style.
  if (shapes_cursor_) enter += kUnderline;
  write_out(enter);
  await_answers();
  on_resize();
  return true;
}

void PosixTerminal::publish_leave() const {
  std::string leave(kLeaveFirst);
  if (mouse_) leave += kMouseOff;
  if (protocol_ == Protocol::kitty) leave += kKittyOff;
  if (protocol_ == Protocol::modify_other_keys) leave += kModifyOtherKeysOff;
  if (shapes_cursor_) {
    // A style the terminal reported is put back as it was. Otherwise, and for
    // 1, which is both xterm's blinking block and the style kitty reports
    // whatever its settings, 0 gives the terminal its own default.
    std::string style(kCursorStyleBack);
    if (cursor_style_ >= 2 && cursor_style_ <= 6) style[2] = static_cast<char>('0' + cursor_style_);
    leave += style;
  }
  leave += kLeaveLast;
  const int slot = 1 - g_restore.slot;
  std::copy(leave.begin(), leave.end(), g_restore.leave[slot]);
  g_restore.leave_size[slot] = static_cast<sig_atomic_t>(leave.size());
  g_restore.slot = slot;
}

void PosixTerminal::publish_enter() const {
  std::string enter(kEnter);
  if (mouse_) enter += kMouseOn;
  if (protocol_ == Protocol::kitty) enter += kKittyOn;
  if (protocol_ == Protocol::modify_other_keys) enter += kModifyOtherKeysOn;
  if (shapes_cursor_) enter += kUnderline;
  const int slot = 1 - g_restore.enter_slot;
  std::copy(enter.begin(), enter.end(), g_restore.enter[slot]);
  g_restore.enter_size[slot] = static_cast<sig_atomic_t>(enter.size());
  g_restore.enter_slot = slot;
}

void PosixTerminal::await_answers() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  while (!answered_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{in_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A terminal that is gone is found out by the first wait for a key.
    if (ready <= 0 || !read_input()) return;
  }
}

void PosixTerminal::take_answer(const KeyEvent& e) {
  switch (e.type) {
    case KeyEvent::Type::keyboard_flags:
      kitty_ = true;
      break;
    case KeyEvent::Type::cursor_style:
      cursor_style_ = e.code;
      publish_leave();
      break;
    case KeyEvent::Type::device_attributes:
      if (answered_) break;
      answered_ = true;
      protocol_ = kitty_ ? Protocol::kitty : Protocol::modify_other_keys;
      // The way off is known before the way on is sent.
      publish_leave();
      publish_enter();
      write_out(kitty_ ? kKittyOn : kModifyOtherKeysOn);
      break;
    case KeyEvent::Type::key:
    case KeyEvent::Type::beep:
      break;
  }
}

void PosixTerminal::stop() {
  if (!started_) return;
  g_restore.taken = 0;
  give_back();
  uninstall_all();
  g_restore.wake_fd = -1;
  // The handler is gone and no longer sees the pipe: both ends can go.
  close(wake_read_fd_);
  close(wake_write_fd_);
  wake_read_fd_ = wake_write_fd_ = -1;
  keys_.clear();
  decoder_ = KeyDecoder{};
  too_small_ = false;
  rows_ = kScreenRows;
  first_row_ = 1;
  writer_.set_rows(kScreenRows);
  answered_ = kitty_ = false;
  cursor_style_ = 0;
  protocol_ = Protocol::undecided;
  g_started = started_ = false;
}

void PosixTerminal::write_out(std::string_view bytes) {
  while (!bytes.empty() && !output_failed_) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      // The terminal is gone; the next read of a key ends the program.
      output_failed_ = true;
    }
  }
}

void PosixTerminal::on_resize() {
  winsize ws{};
  const bool known = ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
  too_small_ = known && (ws.ws_col < kScreenCols || ws.ws_row < kMinRows);
  writer_.invalidate();
  if (too_small_) {
    keys_.clear();
    write_out(notice(ws.ws_col));
    return;
  }
  const int rows = known && ws.ws_row < kScreenRows ? kMinRows : kScreenRows;
  if (rows != rows_) {
    rows_ = rows;
    writer_.set_rows(rows);
    // A screen laid out for the rows shown lays itself out again.
    if (presented_) keys_.push_back(key::Resized);
  }
  redraw();
}

void PosixTerminal::redraw() {
  if (!started_ || too_small_ || !presented_) return;
  first_row_ = first_shown_row(rows_, last_front_, last_cursor_);
  if (first_row_ == 1) {
    write_out(writer_.render(last_buffer_, last_cursor_));
    return;
  }
  // The rows shown, moved up to the terminal's first row.
  ScreenBuffer view;
  const int skip = first_row_ - 1;
  std::copy(last_buffer_.cells.begin() + skip * kScreenCols, last_buffer_.cells.end(), view.cells.begin());
  CursorState cursor = last_cursor_;
  cursor.row -= skip;
  write_out(writer_.render(view, cursor));
}

void PosixTerminal::present(const ScreenBuffer& buffer, const CursorState& cursor, const Area& front) {
  last_buffer_ = buffer;
  last_cursor_ = cursor;
  last_front_ = front;
  presented_ = true;
  redraw();
}

void PosixTerminal::beep() {
  if (started_) write_out(AnsiWriter::kBell);
}

void PosixTerminal::scrolled(const Area& area, int n) {
  if (!started_ || too_small_) return;
  // In the terminal's rows as it shows them now (the next render scrolls
  // what it shows), cut to them.
  const int top = std::max(area.row - (first_row_ - 1), 1);
  const int bottom = std::min(area.row + area.rows - 1 - (first_row_ - 1), rows_);
  if (bottom >= top) writer_.scrolled({top, area.col, bottom - top + 1, area.cols}, n);
}

void PosixTerminal::take_events() {
  while (auto e = decoder_.next()) {
    if (e->type == KeyEvent::Type::beep) {
      beep();
    } else if (e->type != KeyEvent::Type::key) {
      take_answer(*e);
    } else if (too_small_) {
      continue;
    } else if (key::is_click(e->code)) {
      // From the terminal's rows to the screen's.
      const int row = key::click_row(e->code) + first_row_ - 1, col = key::click_col(e->code);
      if (row <= kScreenRows && col <= kScreenCols) keys_.push_back(key::Click(row, col));
    } else {
      keys_.push_back(e->code);
    }
  }
}

void PosixTerminal::pump(int wait_ms) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  auto esc_left = [this] {
    const auto waited = duration_cast<milliseconds>(Clock::now() - last_input_).count();
    return static_cast<int>(KeyDecoder::kEscTimeoutMs - std::min<long long>(waited, KeyDecoder::kEscTimeoutMs));
  };
  int timeout = wait_ms;
  if (decoder_.timeout_ms() >= 0) {
    const int left = esc_left();
    if (left == 0) {
      decoder_.expire();
      take_events();
      return;
    }
    if (timeout < 0 || left < timeout) timeout = left;
  }

  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
  const int ready = poll(fds, 2, timeout);
  if (ready < 0) return;  // interrupted: the caller comes round again

  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(wake_read_fd_, drain, sizeof drain) > 0) {
    }
    on_resize();
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    if (!read_input()) throw ProgramEnd{1, "The terminal was closed."};
  } else if (decoder_.timeout_ms() >= 0 && esc_left() == 0) {
    decoder_.expire();
    take_events();
  }
}

bool PosixTerminal::read_input() {
  char buf[256];
  const ssize_t n = read(in_fd_, buf, sizeof buf);
  if (n > 0) {
    last_input_ = Clock::now();
    decoder_.feed({buf, static_cast<std::size_t>(n)});
    take_events();
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

int PosixTerminal::read_key() {
  while (keys_.empty()) pump(-1);
  const int code = keys_.front();
  keys_.pop_front();
  return code;
}

int PosixTerminal::peek_key() {
  if (keys_.empty()) pump(0);
  return keys_.empty() ? 0 : keys_.front();
}
