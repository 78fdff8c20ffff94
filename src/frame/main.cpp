// The program's entry: the real terminal, the data files in the current
// directory, the system's date and the printer the setting names, around
// QUORVS.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/keyed_file.h"
#include "frame/context.h"
#include "frame/procedures.h"
#include "platform/system_clock.h"
#include "platform/directory_lock.h"
#include "platform/file_printer.h"
#include "platform/posix_terminal.h"
#include "base/program_end.h"

int main(int argc, char** /*argv*/) {
  if (argc > 1) {
    std::fputs("usage: quorvesta (it takes no arguments; the data files are in the current directory)\n",
               stderr);
    return 2;
  }
  // One copy of the program per data directory, checked before the terminal
  // is touched so that the refusal reads plainly in the shell.
  DirectoryLock lock;
  std::string error;
  if (!lock.acquire(".", &error)) {
    std::fprintf(stderr, "quorvesta: %s\n", error.c_str());
    return 2;
  }
  PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"), std::getenv("COLORTERM"));
  if (!terminal.start(&error)) {
    std::fprintf(stderr, "quorvesta: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  std::string message;
  {
    Engine engine(".");
    SystemClock clock;
    std::unique_ptr<Printer> printer =
        make_printer(std::getenv("QUORVESTA_PRINTER"), std::getenv("QUORVESTA_PAPER"));
    Context ctx(terminal, terminal, engine, clock, *printer);
    try {
      QUORVS(ctx);
    } catch (const ProgramEnd& end) {
      status = end.status;
      message = end.message;
    }
  }
  terminal.stop();
  if (!message.empty()) std::fprintf(stderr, "quorvesta: %s\n", message.c_str());
  return status;
}
