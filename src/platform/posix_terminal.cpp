#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/keys.h"
#include "base/program_end.h"
#include "platform/terminal_signals.h"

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
static_assert(kLeaveFirst.size() + kMouseOff.size() + kModifyOtherKeysOff.size() + kCursorStyleBack.size() +
                  kLeaveLast.size() <=
              kLeaveMax);
// What takes the terminal again after a stop: the modes, the mouse, the
// keyboard protocol the answers chose and the cursor.
static_assert(kEnter.size() + kMouseOn.size() + kModifyOtherKeysOn.size() + kUnderline.size() <= kEnterMax);

// One terminal object may be started at a time.
bool g_started = false;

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
  signals_prepare(in_fd_, out_fd_, saved, raw, wake_write_fd_);
  publish_leave();  // nothing answered yet
  publish_enter();

  // From here on a signal gives the terminal back.
  g_started = started_ = true;
  signals_take();

  if (tcsetattr(in_fd_, TCSADRAIN, &raw) != 0) {
    // Nothing was changed: there is nothing to give back.
    signals_forget_terminal();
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
  signals_set_leave(leave);
}

void PosixTerminal::publish_enter() const {
  std::string enter(kEnter);
  if (mouse_) enter += kMouseOn;
  if (protocol_ == Protocol::kitty) enter += kKittyOn;
  if (protocol_ == Protocol::modify_other_keys) enter += kModifyOtherKeysOn;
  if (shapes_cursor_) enter += kUnderline;
  signals_set_enter(enter);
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
  signals_release();
  // The handlers are gone and no longer see the pipe: both ends can go.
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
