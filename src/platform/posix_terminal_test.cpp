#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "platform/command_groups.h"

namespace {

// What start sends before the answers come, and the answers of a few
// terminals as they give them.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=\x1b[?1000h\x1b[?1006h\x1b[?u\x1bP$q q\x1b\\\x1b[c\x1b[3 q";
constexpr std::string_view kXtermAnswers = "\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kKittyAnswers = "\x1b[?0u\x1bP1$r1 q\x1b\\\x1b[?62;c";
constexpr std::string_view kPlainAnswers = "\x1b[?1;2c";
// How xterm's answers leave it: modifyOtherKeys on; and how it is given back,
// with its own steady block cursor.
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
constexpr std::string_view kXtermLeave = "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[>4m\x1b[2 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l";

// A pseudo-terminal: the program's side is `slave`, the test plays the
// terminal emulator on `master`.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    resize(80, 25);
    tcgetattr(slave, &before);
  }
  ~Pty() {
    if (master >= 0) close(master);
    close(slave);
  }
  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  // Everything the program has written, once it has been quiet a moment.
  std::string output() {
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Plays the terminal at start: reads what the program writes up to its
  // last question, then answers. What was read comes back.
  std::string answer(std::string_view answers) {
    std::string written;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (written.find("\x1b[c") == std::string::npos && poll(&p, 1, 5000) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      written.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    return written;
  }
  // Starts the terminal, answering its questions as a terminal would; what it
  // sent before the answers came back.
  std::string start(PosixTerminal& t, std::string_view answers) {
    std::string written;
    std::thread terminal([&] { written = answer(answers); });
    std::string error;
    const bool started = t.start(&error);
    terminal.join();
    EXPECT_TRUE(started) << error;
    return written;
  }
  // As `start`, and what it sent after them, once the answers came.
  std::string start_all(PosixTerminal& t, std::string_view answers) {
    std::string written = start(t, answers);
    written += output();
    return written;
  }
  // Type bytes, and wait until the program's side can read them.
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
  }
  bool input_waiting() {
    pollfd p{slave, POLLIN, 0};
    return poll(&p, 1, 50) == 1;
  }
  // The settings a program gets back.
  ::testing::AssertionResult restored() const {
    termios now{};
    tcgetattr(slave, &now);
    if (now.c_iflag != before.c_iflag || now.c_oflag != before.c_oflag || now.c_lflag != before.c_lflag ||
        now.c_cflag != before.c_cflag || now.c_cc[VMIN] != before.c_cc[VMIN]) {
      return ::testing::AssertionFailure() << "termios not restored";
    }
    return ::testing::AssertionSuccess();
  }

  int master = -1, slave = -1;
  termios before{};
};

constexpr Area kWhole{1, 1, kScreenRows, kScreenCols};

ScreenBuffer greeting() {
  ScreenBuffer b;
  const std::string_view text = "Hello";
  for (std::size_t i = 0; i < text.size(); ++i) b.at(3, static_cast<int>(5 + i)) = {static_cast<std::uint8_t>(text[i]), 0x1E};
  return b;
}

TEST(PosixTerminal, StartsRawAndGivesEveryModeBack) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", "");
  EXPECT_EQ(pty.start_all(t, kXtermAnswers), std::string(kEnter) + std::string(kModifyOtherKeysOn));

  termios raw{};
  tcgetattr(pty.slave, &raw);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
  EXPECT_FALSE(raw.c_oflag & OPOST);

  t.present(greeting(), CursorState{}, kWhole);
  const std::string drawn = pty.output();
  EXPECT_NE(drawn.find("\x1b[93;44mHello"), std::string::npos);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), ' '), 2000 - 5);
  t.beep();
  EXPECT_EQ(pty.output(), "\a");

  // Typed ahead and never read: dropped, not left for the shell.
  pty.type("leftover");
  t.stop();
  EXPECT_EQ(pty.output(), kXtermLeave);
  EXPECT_TRUE(pty.restored());
  EXPECT_FALSE(pty.input_waiting());

  t.stop();  // a second stop does nothing
  EXPECT_EQ(pty.output(), "");

  // Started again, it asks again and draws the whole screen again.
  const std::string again = pty.start_all(t, kXtermAnswers);
  EXPECT_EQ(again.substr(0, kEnter.size() + kModifyOtherKeysOn.size()),
            std::string(kEnter) + std::string(kModifyOtherKeysOn));
  EXPECT_NE(again.find("Hello"), std::string::npos);
}

TEST(PosixTerminal, EachTerminalGetsWhatItAnswersFor) {
  struct Case {
    const char* what;
    const char* term;
    std::string_view answers;
    std::string_view asked;   // what start sends before the answers
    std::string_view turned;  // what it sends once they came
    std::string_view leave;
  };
  const Case cases[] = {
      {"kitty: its own protocol, and its default cursor back (it reports 1 whatever its settings)",
       "xterm-kitty", kKittyAnswers, kEnter, "\x1b[>1u",
       "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[<u\x1b[0 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l"},
      {"a terminal that only gives its attributes (urxvt, alacritty, tmux): modifyOtherKeys",
       "rxvt-unicode-256color", kPlainAnswers, kEnter, kModifyOtherKeysOn,
       "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[>4m\x1b[0 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l"},
      {"xterm set to an underline cursor gets it back",
       "xterm", "\x1bP1$r4 q\x1b\\\x1b[?64;1;2c", kEnter, kModifyOtherKeysOn,
       "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[>4m\x1b[4 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l"},
      {"GNU screen would show the question for the cursor as text: not asked",
       "screen", kPlainAnswers, "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=\x1b[?1000h\x1b[?1006h\x1b[?u\x1b[c\x1b[3 q", kModifyOtherKeysOn,
       "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[>4m\x1b[0 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l"},
      {"the Linux console has an underline cursor of its own and no cursor styles",
       "linux", "\x1b[?6c", "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=\x1b[?1000h\x1b[?1006h\x1b[?u\x1b[c", kModifyOtherKeysOn,
       "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[>4m\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    PosixTerminal t(pty.slave, pty.slave, c.term, nullptr);
    EXPECT_EQ(pty.start_all(t, c.answers), std::string(c.asked) + std::string(c.turned));
    t.stop();
    EXPECT_EQ(pty.output(), c.leave);
    EXPECT_TRUE(pty.restored());
  }
}

TEST(PosixTerminal, KeysTypedWhileTheTerminalAnswersAreKept) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", nullptr);
  // A key typed before the program asked, one between the answers, and a
  // lone Esc right after them.
  pty.start(t, "a\x1bP1$r2 q\x1b\\\r\x1b[?64;1;2c\x1b");
  EXPECT_EQ(t.read_key(), 'a');
  EXPECT_EQ(t.read_key(), key::Enter);
  EXPECT_EQ(t.read_key(), key::Esc);
  EXPECT_EQ(t.peek_key(), 0);
}

TEST(PosixTerminal, ATerminalThatAnswersLateStillGetsItsProtocol) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm-kitty", "truecolor");
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;  // nobody answers: start waits, then goes on
  EXPECT_EQ(pty.output(), kEnter);
  t.present(greeting(), CursorState{}, kWhole);
  EXPECT_NE(pty.output().find("Hello"), std::string::npos);

  pty.type(kKittyAnswers);
  pty.type("k");
  EXPECT_EQ(t.read_key(), 'k');
  EXPECT_EQ(pty.output(), "\x1b[>1u");
  t.stop();
  EXPECT_EQ(pty.output(), "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[<u\x1b[0 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l");
}

TEST(PosixTerminal, ATerminalThatNeverAnswersGetsNoKeyboardProtocol) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", nullptr);
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;
  EXPECT_EQ(pty.output(), kEnter);
  pty.type("\x1b[A");
  EXPECT_EQ(t.read_key(), key::Up);
  t.stop();
  EXPECT_EQ(pty.output(), "\x1b[r\x1b[?1006l\x1b[?1000l\x1b[0 q\x1b>\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l");
  EXPECT_TRUE(pty.restored());
}

TEST(PosixTerminal, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  PosixTerminal t(fds[0], fds[1], "xterm", "");
  std::string error;
  EXPECT_FALSE(t.start(&error));
  EXPECT_NE(error.find("terminal"), std::string::npos);
  close(fds[0]);
  close(fds[1]);
}

TEST(PosixTerminal, ReadsAndPeeksKeys) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", nullptr);  // COLORTERM unset
  pty.start(t, kKittyAnswers);
  pty.output();

  pty.type("\x1b[A");
  EXPECT_EQ(t.read_key(), key::Up);
  pty.type("\x1b");  // alone: the Esc key, once the moment has passed
  EXPECT_EQ(t.read_key(), key::Esc);
  pty.type("\x1b[13;5u\n");
  EXPECT_EQ(t.read_key(), key::CtrlEnter);
  EXPECT_EQ(t.read_key(), key::CtrlEnter);

  EXPECT_EQ(t.peek_key(), 0);
  pty.type("b");
  EXPECT_EQ(t.peek_key(), 'b');
  EXPECT_EQ(t.peek_key(), 'b');
  EXPECT_EQ(t.read_key(), 'b');
  EXPECT_EQ(t.peek_key(), 0);

  pty.type("\xE2\x82\xAC" "a");  // a character the screen cannot show
  EXPECT_EQ(t.read_key(), 'a');
  EXPECT_EQ(pty.output(), "\a");
}

TEST(PosixTerminal, TooSmallShowsANoticeAndTakesNoKeys) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", "");
  pty.start(t, kXtermAnswers);
  t.present(greeting(), CursorState{}, kWhole);
  pty.output();

  pty.resize(60, 20);
  raise(SIGWINCH);
  pty.type("q");
  EXPECT_EQ(t.peek_key(), 0);
  const std::string shown = pty.output();
  EXPECT_NE(shown.find("Quorvesta needs a terminal of at least 80 columns by 24"), std::string::npos);
  EXPECT_NE(shown.find("\r\nrows."), std::string::npos);  // broken to fit 60 columns
  t.present(greeting(), CursorState{}, kWhole);
  EXPECT_EQ(pty.output(), "");  // nothing drawn over the notice

  pty.resize(80, 25);
  raise(SIGWINCH);
  pty.type("w");
  EXPECT_EQ(t.read_key(), 'w');  // the "q" typed while small is gone
  const std::string redrawn = pty.output();
  EXPECT_NE(redrawn.find("Hello"), std::string::npos);
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), ' '), 2000 - 5);
}

TEST(PosixTerminal, TheMouseIsReportedUnlessTurnedOff) {
  struct Case {
    const char* setting;
    bool on;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"on", true}, Case{"off", false}, Case{"OFF", false},
                        Case{"0", false}}) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    Pty pty;
    PosixTerminal t(pty.slave, pty.slave, "xterm", nullptr, nullptr, c.setting);
    const std::string entered = pty.start_all(t, kXtermAnswers);
    EXPECT_EQ(entered.find("\x1b[?1000h\x1b[?1006h") != std::string::npos, c.on);
    t.stop();
    const std::string left = pty.output();
    EXPECT_EQ(left.find("\x1b[?1006l\x1b[?1000l") != std::string::npos, c.on);
    if (c.on) continue;
    // Off, the mouse's reports are still never keys.
    pty.start_all(t, kXtermAnswers);
    pty.type("\x1b[<0;3;4Mz");
    EXPECT_EQ(t.read_key(), key::Click(4, 3));
    EXPECT_EQ(t.read_key(), 'z');
    t.stop();
  }
}

// A stop gives the mouse back with the rest, and going on takes it again.
TEST(PosixTerminal, AStopGivesTheMouseBackAndGoingOnTakesItAgain) {
  Pty pty;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The terminal's own session, in its foreground. A stop cannot stop
    // a process group without a parent in its session: the handler gives
    // the terminal back, the stop passes at once, and it is taken again.
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(95);
    PosixTerminal t(pty.slave, pty.slave, "xterm", "");
    std::string error;
    if (!t.start(&error)) _exit(90);
    t.present(greeting(), CursorState{}, kWhole);
    raise(SIGTSTP);
    t.stop();
    _exit(0);
  }
  std::string out = pty.answer(kXtermAnswers);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  out += pty.output();
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_NE(out.find("Hello"), std::string::npos);
  const std::string again = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=\x1b[?1000h\x1b[?1006h\x1b[>4;2m\x1b[3 q";
  EXPECT_TRUE(out.ends_with(std::string(kXtermLeave) + again + std::string(kXtermLeave)));
}

// What a terminal of `rows` rows shows after the bytes: the characters of
// each row (plain ASCII) and the cursor, as far as the writer's sequences
// go (cursor moves, line ends, colours, showing and hiding the cursor).
struct Picture {
  explicit Picture(int rows) : lines(static_cast<std::size_t>(rows), std::string(kScreenCols, ' ')) {}
  void take(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        col = 1;
      } else if (c == '\n') {
        ++row;
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        const std::string params(bytes.substr(i + 2, end - i - 2));
        const char final = bytes[end];
        if (final == 'H') {
          row = std::atoi(params.c_str());
          const auto semi = params.find(';');
          col = semi == std::string::npos ? 1 : std::atoi(params.c_str() + semi + 1);
          if (row == 0) row = 1;
        } else if (final == 'C') {
          col += params.empty() ? 1 : std::atoi(params.c_str());
        } else if (params == "?25") {
          cursor_shown = final == 'h';
        }
        i = end;
      } else if (c == '\x1b') {
        ++i;  // ESC and one byte
      } else if (row >= 1 && row <= static_cast<int>(lines.size()) && col >= 1 && col <= kScreenCols) {
        lines[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(col) - 1] = c;
        if (col < kScreenCols) ++col;
      }
    }
  }
  std::vector<std::string> lines;
  int row = 1, col = 1;
  bool cursor_shown = false;
};

// At 80 by 24 the terminal shows rows 2 to 25 of the screen, or 1 to 24
// while the window in front or the cursor reaches row 1; a click is on the
// screen's row.
TEST(PosixTerminal, ATerminalOf24RowsShowsTheRowsThatMatter) {
  Pty pty;
  pty.resize(80, 24);
  PosixTerminal t(pty.slave, pty.slave, "xterm", "");
  pty.start_all(t, kXtermAnswers);
  EXPECT_EQ(t.rows(), 24);
  // Each row of the screen says which it is: "A" is row 1, "Y" row 25.
  ScreenBuffer b;
  for (int r = 1; r <= kScreenRows; ++r) b.at(r, 1).ch = static_cast<std::uint8_t>('A' + r - 1);
  const Area low{3, 10, 22, 30}, high{1, 10, 24, 30};
  Picture shown(24);
  auto first_letters = [&] {
    std::string out;
    for (const std::string& l : shown.lines) out += l[0];
    return out;
  };
  t.present(b, CursorState{}, low);
  shown.take(pty.output());
  EXPECT_EQ(first_letters(), "BCDEFGHIJKLMNOPQRSTUVWXY");
  pty.type("\x1b[<0;5;1M");
  EXPECT_EQ(t.read_key(), key::Click(2, 5));

  // The window in front at row 1: the picture moves down a line.
  t.present(b, CursorState{}, high);
  shown.take(pty.output());
  EXPECT_EQ(first_letters(), "ABCDEFGHIJKLMNOPQRSTUVWX");
  pty.type("\x1b[<0;5;1M\x1b[<0;5;24M");
  EXPECT_EQ(t.read_key(), key::Click(1, 5));
  EXPECT_EQ(t.read_key(), key::Click(24, 5));

  // The cursor on row 1, over a window in front that does not reach it;
  // then on row 25, under one that does.
  t.present(b, CursorState{true, 1, 7}, low);
  shown.take(pty.output());
  EXPECT_EQ(first_letters(), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_TRUE(shown.cursor_shown);
  EXPECT_EQ(shown.row, 1);
  EXPECT_EQ(shown.col, 7);
  t.present(b, CursorState{true, 25, 7}, high);
  shown.take(pty.output());
  EXPECT_EQ(first_letters(), "BCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(shown.row, 24);
  EXPECT_EQ(shown.col, 7);

  // Made 25 rows or more, the screen is whole again, and says so.
  pty.resize(100, 40);
  raise(SIGWINCH);
  pty.type("k");
  EXPECT_EQ(t.read_key(), key::Resized);
  EXPECT_EQ(t.read_key(), 'k');
  EXPECT_EQ(t.rows(), kScreenRows);
  pty.resize(80, 24);
  raise(SIGWINCH);
  pty.type("m");
  EXPECT_EQ(t.read_key(), key::Resized);
  EXPECT_EQ(t.read_key(), 'm');
  EXPECT_EQ(t.rows(), 24);
  t.stop();
}

TEST(PosixTerminal, ATerminalThatGoesAwayEndsTheProgram) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", "");
  pty.start(t, kXtermAnswers);
  close(pty.master);
  pty.master = -1;
  EXPECT_THROW(t.read_key(), ProgramEnd);
}

// Every signal that ends the program gives the terminal back, ends the
// printer command still running (a process group the program noted), and
// ends the program by that same signal.
TEST(PosixTerminal, SignalsGiveTheTerminalBackThenEndTheProgram) {
  struct Case {
    const char* what;
    void (*end)();
    int signal;
  };
  const Case cases[] = {
      {"terminated", [] { raise(SIGTERM); }, SIGTERM},
      {"hung up", [] { raise(SIGHUP); }, SIGHUP},
      {"first user signal", [] { raise(SIGUSR1); }, SIGUSR1},
      {"second user signal", [] { raise(SIGUSR2); }, SIGUSR2},
      {"an alarm",
       [] {
         const itimerval soon{{0, 0}, {0, 1000}};
         setitimer(ITIMER_REAL, &soon, nullptr);
         for (;;) pause();
       },
       SIGALRM},
      {"a real-time signal", [] { raise(SIGRTMIN + 2); }, SIGRTMIN + 2},
      {"the last real-time signal", [] { raise(SIGRTMAX); }, SIGRTMAX},
      {"the CPU limit", [] { raise(SIGXCPU); }, SIGXCPU},
      {"a bad system call", [] { raise(SIGSYS); }, SIGSYS},
      {"aborted", [] { std::abort(); }, SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    // The stand-in for a printer command holds the write end of `alive`:
    // the end of file on the read end is its end.
    int alive[2];
    ASSERT_EQ(pipe(alive), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const pid_t command = fork();
      if (command == 0) {
        close(alive[0]);
        setpgid(0, 0);
        for (;;) pause();
      }
      close(alive[1]);
      setpgid(command, command);
      note_command_group(command);
      PosixTerminal t(pty.slave, pty.slave, "xterm", "");
      std::string error;
      if (!t.start(&error)) _exit(90);
      t.present(greeting(), CursorState{}, kWhole);
      c.end();
      _exit(91);
    }
    close(alive[1]);
    std::string out = pty.answer(kXtermAnswers);
    out += pty.output();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(out.substr(0, kEnter.size() + kModifyOtherKeysOn.size()),
              std::string(kEnter) + std::string(kModifyOtherKeysOn));
    EXPECT_NE(out.find("Hello"), std::string::npos);
    // Given back with what the answers turned on and the cursor they reported.
    ASSERT_GE(out.size(), kXtermLeave.size());
    EXPECT_EQ(out.substr(out.size() - kXtermLeave.size()), kXtermLeave);
    EXPECT_TRUE(pty.restored());
    pollfd gone{alive[0], POLLIN, 0};
    EXPECT_EQ(poll(&gone, 1, 5000), 1) << "the command is still running";
    char c0;
    EXPECT_EQ(read(alive[0], &c0, 1), 0);
    close(alive[0]);
  }
}

// SIGPIPE and SIGXFSZ, sent or met, do not end the program: the write that
// meets one fails instead. Given the terminal back, the program has them at
// their defaults again.
TEST(PosixTerminal, BrokenPipesAndTheFileSizeLimitAreIgnoredWhileTheTerminalIsTaken) {
  Pty pty;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixTerminal t(pty.slave, pty.slave, "xterm", "");
    std::string error;
    if (!t.start(&error)) _exit(90);
    raise(SIGPIPE);
    raise(SIGXFSZ);
    int ends[2];
    if (pipe(ends) != 0) _exit(92);
    close(ends[0]);
    if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(93);
    t.stop();
    for (int sig : {SIGPIPE, SIGXFSZ}) {
      struct sigaction now {};
      if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) _exit(94);
    }
    _exit(0);
  }
  pty.answer(kXtermAnswers);
  pty.output();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(pty.restored());
}

}  // namespace
