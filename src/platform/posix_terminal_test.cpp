#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "base/keys.h"
#include "base/program_end.h"

namespace {

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[>1u\x1b[>4;2m";
constexpr std::string_view kLeave = "\x1b[r\x1b[>4m\x1b[<u\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l";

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

ScreenBuffer greeting() {
  ScreenBuffer b;
  const std::string_view text = "Hello";
  for (std::size_t i = 0; i < text.size(); ++i) b.at(3, static_cast<int>(5 + i)) = {static_cast<std::uint8_t>(text[i]), 0x1E};
  return b;
}

TEST(PosixTerminal, StartsRawAndGivesEveryModeBack) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm-256color", "");
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;
  EXPECT_EQ(pty.output(), kEnter);

  termios raw{};
  tcgetattr(pty.slave, &raw);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
  EXPECT_FALSE(raw.c_oflag & OPOST);

  t.present(greeting(), CursorState{});
  const std::string drawn = pty.output();
  EXPECT_NE(drawn.find("\x1b[93;44mHello"), std::string::npos);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), ' '), 2000 - 5);
  t.beep();
  EXPECT_EQ(pty.output(), "\a");

  // Typed ahead and never read: dropped, not left for the shell.
  pty.type("leftover");
  t.stop();
  EXPECT_EQ(pty.output(), kLeave);
  EXPECT_TRUE(pty.restored());
  EXPECT_FALSE(pty.input_waiting());

  t.stop();  // a second stop does nothing
  EXPECT_EQ(pty.output(), "");

  // Started again, it draws the whole screen again.
  ASSERT_TRUE(t.start(&error)) << error;
  const std::string again = pty.output();
  EXPECT_EQ(again.substr(0, kEnter.size()), kEnter);
  EXPECT_NE(again.find("Hello"), std::string::npos);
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
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;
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
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;
  t.present(greeting(), CursorState{});
  pty.output();

  pty.resize(60, 20);
  raise(SIGWINCH);
  pty.type("q");
  EXPECT_EQ(t.peek_key(), 0);
  const std::string shown = pty.output();
  EXPECT_NE(shown.find("Quorvesta needs a terminal of at least 80 columns by 25"), std::string::npos);
  EXPECT_NE(shown.find("\r\nrows."), std::string::npos);  // broken to fit 60 columns
  t.present(greeting(), CursorState{});
  EXPECT_EQ(pty.output(), "");  // nothing drawn over the notice

  pty.resize(80, 25);
  raise(SIGWINCH);
  pty.type("w");
  EXPECT_EQ(t.read_key(), 'w');  // the "q" typed while small is gone
  const std::string redrawn = pty.output();
  EXPECT_NE(redrawn.find("Hello"), std::string::npos);
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), ' '), 2000 - 5);
}

TEST(PosixTerminal, ATerminalThatGoesAwayEndsTheProgram) {
  Pty pty;
  PosixTerminal t(pty.slave, pty.slave, "xterm", "");
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;
  close(pty.master);
  pty.master = -1;
  EXPECT_THROW(t.read_key(), ProgramEnd);
}

TEST(PosixTerminal, SignalsGiveTheTerminalBackThenEndTheProgram) {
  struct Case {
    const char* what;
    void (*end)();
    int signal;
  };
  const Case cases[] = {
      {"terminated", [] { raise(SIGTERM); }, SIGTERM},
      {"hung up", [] { raise(SIGHUP); }, SIGHUP},
      {"aborted", [] { std::abort(); }, SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixTerminal t(pty.slave, pty.slave, "xterm", "");
      std::string error;
      if (!t.start(&error)) _exit(90);
      t.present(greeting(), CursorState{});
      c.end();
      _exit(91);
    }
    const std::string out = pty.output();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(out.substr(0, kEnter.size()), kEnter);
    EXPECT_NE(out.find("Hello"), std::string::npos);
    ASSERT_GE(out.size(), kLeave.size());
    EXPECT_EQ(out.substr(out.size() - kLeave.size()), kLeave);
    EXPECT_TRUE(pty.restored());
  }
}

}  // namespace
