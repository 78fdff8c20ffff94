// The program's entry: the command line, which may run a subcommand
// (command_line/), else the real terminal, the data files of the data
// directory, the system's date and the printer the setting names, around
// QUORVS.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command_line/command_line.h"
#include "data/keyed_file.h"
#include "context/context.h"
#include "frame/procedures.h"
#include "platform/system_clock.h"
#include "platform/directory_lock.h"
#include "platform/file_printer.h"
#include "platform/posix_terminal.h"
#include "platform/spool_files.h"
#include "base/program_end.h"

#ifndef QV_VERSION
#error "the build passes the version as QV_VERSION"
#endif

namespace {

// The same content, in full, is the manual page (docs/quorvesta.1.in): a
// change to one is a change to both.
constexpr const char* kHelp = R"(Usage: quorvesta [--data DIR] [--help | --version]
       quorvesta [--data DIR] COMMAND [ARGUMENTS]

Quorvesta keeps track of costs: cost groups, cost items with their period and
to-date totals, and a journal of cost transactions, with posting, a period
reset and seven printed reports. It runs full screen in a UTF-8 terminal of at
least 80 columns by 25 rows and is driven by the keyboard. Started without
arguments, it works on the data files of the current directory.

Options:
      --data DIR  work on the data files of DIR (also for a command)
  -h, --help      show this help and exit
      --version   show the version and exit

F1 on any screen shows what each key does there; row 25 says what the last
report, posting or period reset did.

%COMMANDS%
Stand-ins for keys that a terminal may not send:
  Ctrl+J   for Ctrl+Enter   take the whole form and run every check
  F10      for Ctrl+Esc     leave the current window at once
  Ctrl+C   for Ctrl+Break   bring up the "Program Stop" box

Files, in the data directory (--data DIR, else QUORVESTA_DATA, else the
directory the program is started from):
  QVMASTER.DAT   cost items
  QVTRANS.DAT    the transaction journal
  QVGROUP.DAT    cost groups
  snapshots/     the snapshots taken before posting, a period reset and a
                 restore
  QVPRINT.TXT    the printed reports, when QUORVESTA_PRINTER is not set (in
                 the current directory)
The data files are SQLite databases, created empty when missing.

Environment:
  QUORVESTA_DATA     the data directory, when --data is not given
  QUORVESTA_PRINTER  where reports go:
                       unset or empty  appended to QVPRINT.TXT
                       a path          appended to that file or device
                       NAME.pdf        each report a new PDF file: NAME.pdf,
                                       then NAME-2.pdf, NAME-3.pdf, ...
                       |COMMAND        each report on the command's input,
                                       e.g. '|lp' or '|lp -d QUEUE'
  QUORVESTA_PAPER    paper of the PDF files: a4 (the default) or letter
  TERM, COLORTERM    how many colours the terminal is sent
  NO_COLOR           set and not empty: no colour, reverse video and bold only
  QUORVESTA_MOUSE    off (or 0): the mouse is left to the terminal
  TMPDIR             where a report waits for its printer command, and where
                     a report shown on the screen is kept (default /tmp)

Exit status:
  0  quit from the main menu or from the "Program Stop" box
  1  the terminal could not be set up, or it was closed
  2  a data file was refused (not Quorvesta's, damaged, held by another
     program, a link to nothing, or in a directory that cannot be written),
     the data files are in use by another copy of the program, or a wrong
     command line
  3  a disk failure, or a data file found damaged, ended the program (the
     "Program Halt" box)
  4  a printer fault was answered with Abort
A command's own --help gives its exit statuses.
On SIGTERM, SIGHUP, SIGINT, SIGUSR1 or any signal that ends a program it gives
the terminal back and ends by that signal; SIGPIPE and SIGXFSZ are ignored.
)";

// The help with the commands' lines in their place.
void print_help() {
  // The marker in kHelp is replaced by kCommandsHelp: the text before it, the commands' lines,
  // then the text after it, starting with the line break that ends the marker's own line.
  const std::string help = kHelp;
  // The marker has to stay in kHelp, spelled the same. find would otherwise give npos, and npos +
  // 10 wraps round to 9, so nearly the whole help would be printed a second time.
  const std::size_t at = help.find("%COMMANDS%");
  // 10 is the length of "%COMMANDS%" and changes with it.
  std::fputs((help.substr(0, at) + kCommandsHelp + help.substr(at + 10)).c_str(), stdout);
}

}  // namespace

// Goes from the cheapest step to the most intrusive: command line, directory lock, terminal, then
// the data files and QUORVS. Each early return therefore has nothing of the later steps to undo.
// The exit status is 2 for a wrong command line or a lock not obtained, 1 for a terminal that does
// not start, and otherwise 0 or the status that a ProgramEnd carries.
int main(int argc, char** argv) {
  // The command line is answered before the terminal is touched.
  const CommandLine line = read_command_line(argc, argv, std::getenv("QUORVESTA_DATA"), stderr);
  // Only run leaves the switch; the other requests return from inside it, before the lock is taken
  // or the terminal started.
  switch (line.request) {
    case CommandLine::Request::help:
      print_help();
      return 0;
    case CommandLine::Request::version:
      // The version is joined to the text as adjacent string literals, so QV_VERSION must be
      // defined with its quotes.
      std::fputs("quorvesta " QV_VERSION "\n", stdout);
      return 0;
    case CommandLine::Request::wrong:
      return 2;
    // The braces keep clock local to this case; without them the jump to the next label would
    // cross its initialization and not compile.
    case CommandLine::Request::command: {
      SystemClock clock;
      return run_command(line, clock, std::getenv("QUORVESTA_PAPER"), stderr);
    }
    case CommandLine::Request::run:
      break;
  }

  // One copy of the program per data directory, checked before the terminal
  // is touched so that the refusal reads plainly in the shell.
  DirectoryLock lock;
  std::string error;
  // lock belongs to main's outer scope, so it outlives the Engine made in the block below.
  if (!lock.acquire(line.data_dir, &error)) {
    std::fprintf(stderr, "quorvesta: %s\n", error.c_str());
    return 2;
  }
  PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"), std::getenv("COLORTERM"),
                         std::getenv("NO_COLOR"), std::getenv("QUORVESTA_MOUSE"));
  if (!terminal.start(&error)) {
    std::fprintf(stderr, "quorvesta: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  std::string message;
  {
    // This block destroys the context, spools, printer, clock and engine, in that order, before
    // the terminal is stopped. status and message stand outside it because they are needed
    // afterwards.
    Engine engine(line.data_dir);
    SystemClock clock;
    // The pointer is dereferenced for the Context without a check, so make_printer has to return a
    // printer for every setting, unset ones included.
    std::unique_ptr<Printer> printer =
        make_printer(std::getenv("QUORVESTA_PRINTER"), std::getenv("QUORVESTA_PAPER"));
    TempSpoolFiles spools(std::getenv("TMPDIR"));
    // The terminal is passed twice because it serves as both the keyboard and the display.
    Context ctx(terminal, terminal, engine, clock, *printer, spools);
    try {
      QUORVS(ctx);
    } catch (const ProgramEnd& end) {
      // A normal return from QUORVS leaves status at 0. An Abort at the printer prompt arrives
      // here as a ProgramEnd with status 4, which becomes the exit status.
      status = end.status;
      message = end.message;
    }
  }
  // Must come before the message is printed, or the text would go to a terminal still set up for
  // the full screen.
  terminal.stop();
  if (!message.empty()) std::fprintf(stderr, "quorvesta: %s\n", message.c_str());
  return status;
}
