#pragma once
/// The real keyboard and display: a terminal reached through its file
/// descriptors and termios.
///
/// `PosixTerminal` puts the terminal in raw mode on the alternate screen with
/// the keypad in application mode and an underline cursor, the PC's. It
/// then asks the terminal whether it speaks the kitty keyboard protocol (and,
/// where the question is understood, which cursor style it has), closing the
/// questions with a request for the device attributes, which every terminal
/// answers. A terminal that speaks the kitty protocol gets it; any other gets
/// xterm's modifyOtherKeys; both tell every key apart. It draws through
/// `AnsiWriter` and reads keys through `KeyDecoder`.
///
/// Whatever way the program ends, the terminal is given back as it was: every
/// mode turned on is turned off again in reverse order, unread input is
/// dropped and the saved termios restored; the cursor gets back the style the
/// terminal reported, or else the terminal's default. This happens in
/// `stop()` and the destructor; on every signal whose default ends the
/// program (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2 and
/// the rest, the real-time signals too), which is then raised again with its
/// default action, so the exit status tells; and on a crash (SIGSEGV, SIGBUS,
/// SIGFPE, SIGILL, SIGABRT), from a signal handler that only writes bytes
/// prepared beforehand and calls tcsetattr (platform/terminal_signals.h).
/// On the way out the handler also ends the printer command still running
/// (platform/command_groups.h).
/// SIGPIPE and SIGXFSZ are ignored while the terminal is taken: the write
/// that meets one fails with an error that the program reports.
///
/// A stop (SIGTSTP from the shell or from outside, and SIGTTIN or SIGTTOU
/// in the background) gives the terminal back first, as an end does; when
/// the program is continued in the foreground it takes the terminal again,
/// modes, keyboard protocol and cursor, and draws the whole screen anew. So
/// does a SIGCONT after a SIGSTOP, which cannot be caught.
///
/// On a terminal of 24 rows it shows 24 rows of the screen, those that
/// base/display.h's rule gives (rows 2 to 25, or 1 to 24 while the window
/// in front reaches row 1, and always the cursor's), and says so with
/// key::Resized whenever the rows it shows change. While the terminal is
/// smaller than 80 columns by 24 rows it shows a short notice instead of
/// the screen and takes no keys; made large enough, it draws the screen
/// again.
///
/// Unless turned off, it has the terminal report the mouse (presses and the
/// wheel, in the SGR form) from start to every way out, as it does its other
/// modes; a click comes as key::Click on the screen's row and column.
///
/// One terminal object may be started at a time.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "platform/ansi_writer.h"
#include "platform/key_decoder.h"
#include "base/display.h"
#include "base/keyboard.h"

class PosixTerminal : public Keyboard, public Display {
 public:
  /// The notice shown while the terminal is too small.
  static constexpr std::string_view kTooSmall = "Quorvesta needs a terminal of at least 80 columns by 24 rows.";
  /// The fewest rows it runs on.
  static constexpr int kMinRows = kScreenRows - 1;
  /// How long `start()` waits for the terminal's answers. One that answers
  /// later still gets its keyboard protocol then.
  static constexpr int kAnswerTimeoutMs = 500;

  /// `term`, `colorterm` and `no_color` are the values of TERM, COLORTERM
  /// and NO_COLOR, which choose the colours (see `colour_mode`); `mouse` is
  /// QUORVESTA_MOUSE's, "off" (or "0") for no mouse; each null when unset,
  /// so that getenv() can be passed straight in.
  PosixTerminal(int in_fd, int out_fd, const char* term, const char* colorterm, const char* no_color = nullptr,
                const char* mouse = nullptr);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  /// Take over the terminal, and wait for its answers (at most
  /// `kAnswerTimeoutMs`). False, with `error` set and the terminal left as
  /// it was, when the descriptors are not a terminal.
  bool start(std::string* error);
  /// Give the terminal back. Does nothing when not started.
  void stop();

  /// Waits for a whole key. Throws `ProgramEnd` when the terminal is gone
  /// (end of input or a read error), since no key can ever come.
  int read_key() override;
  int peek_key() override;

  void present(const ScreenBuffer& buffer, const CursorState& cursor, const Area& front) override;
  int rows() const override { return rows_; }
  void beep() override;
  void scrolled(const Area& area, int n) override;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Protocol { undecided, kitty, modify_other_keys };

  // Reads what is waiting (for up to `wait_ms`; -1: until something comes)
  // and decodes it. Handles resizes and the Esc timeout.
  void pump(int wait_ms);
  // One read of the terminal into the decoder; false when it is gone.
  bool read_input();
  void await_answers();
  void take_events();
  void take_answer(const KeyEvent& e);
  // What `give_back` sends, for the modes as they stand now.
  void publish_leave() const;
  // What takes the terminal again after a stop, likewise.
  void publish_enter() const;
  void on_resize();
  void redraw();
  void write_out(std::string_view bytes);

  int in_fd_, out_fd_;
  bool shapes_cursor_;  // DECSCUSR is understood (not on a vt console)
  bool asks_cursor_;    // so is the question for it (GNU screen shows it as text)
  bool mouse_;          // the terminal reports the mouse
  AnsiWriter writer_;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  bool started_ = false;
  bool too_small_ = false;
  bool output_failed_ = false;
  int wake_read_fd_ = -1;  // the pipe SIGWINCH writes to
  int wake_write_fd_ = -1;
  Clock::time_point last_input_{};
  ScreenBuffer last_buffer_;
  CursorState last_cursor_;
  Area last_front_{1, 1, kScreenRows, kScreenCols};
  int rows_ = kScreenRows;  // the screen's rows it shows
  int first_row_ = 1;       // the first of them, as last drawn
  bool presented_ = false;
  // What the terminal answered.
  bool answered_ = false;  // the device attributes came: no more answers
  bool kitty_ = false;
  int cursor_style_ = 0;  // 0: not reported
  Protocol protocol_ = Protocol::undecided;
};
