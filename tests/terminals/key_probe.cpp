// The program's own terminal layer alone, for the real-terminal tests: it
// takes the terminal over exactly as the program does and writes the code of
// every key it reads to a file, one a line, until it reads ".".
//
//   key_probe FILE

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/program_end.h"
#include "platform/posix_terminal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: key_probe FILE\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"), std::getenv("COLORTERM"));
  std::string error;
  if (!terminal.start(&error)) {
    std::fprintf(stderr, "key_probe: %s\n", error.c_str());
    return 1;
  }
  // Something on the screen (black on light grey, a colour no screen of the
  // program fills itself with), so that a screenshot shows the probe.
  ScreenBuffer screen;
  for (Cell& c : screen.cells) c = {' ', 0x70};
  const std::string_view title = "key probe: press keys, then \".\"";
  for (std::size_t i = 0; i < title.size(); ++i)
    screen.at(1, static_cast<int>(i + 1)).ch = static_cast<std::uint8_t>(title[i]);
  terminal.present(screen, CursorState{}, Area{1, 1, kScreenRows, kScreenCols});
  std::fputs("ready\n", out);
  std::fflush(out);
  try {
    for (;;) {
      const int code = terminal.read_key();
      if (code == '.') break;
      std::fprintf(out, "%d\n", code);
      std::fflush(out);
    }
  } catch (const ProgramEnd& end) {
    terminal.stop();
    std::fprintf(stderr, "key_probe: %s\n", end.message.c_str());
    return 1;
  }
  terminal.stop();
  std::fclose(out);
  return 0;
}
