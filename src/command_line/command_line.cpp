/*
 * Turns the program's arguments into a CommandLine and, when they name a subcommand, runs it.
 * read_command_line takes the options that stand before the command, stops at the first command
 * name and hands the rest on unread. run_command then looks the name up again in the same table
 * and calls its function with those arguments and a CommandEnv. The table also supplies the help
 * texts through command_help, while say and usage give messages one form. Nothing is kept between
 * calls but the constant table.
 */
#include "command_line/command_line.h"

#include <sys/stat.h>

#include <cstring>

#include "command_line/commands.h"
#include "command_line/session.h"

namespace {

// One row of the table: a new subcommand needs a row here, and also its line in kCommandsHelp and
// its name in the "no command" message, which are written out by hand.
struct Command {
  std::string_view name;
  int (*run)(const Args&, const CommandEnv&);
  const char* help;
};

// Built on the first call and never changed after it, so the pointers that command_named gives
// into it stay good until the program ends.
const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"report", report_command,
       R"(Usage: quorvesta [--data DIR] report NAME [--group GROUP] [--format text|pdf|csv] [--output FILE]

Runs one report as the menus run it, without a terminal. NAME is one of:
  entries       transactions by entry number
  references    transactions by reference
  item-costs    the cost report by item
  group-costs   the group cost report
  group         the single group report of --group GROUP (found in any
                capitals, printed under its own description)
  items         the cost item listing
  groups        the group listing

Options:
  --group GROUP   the group of the single group report
  --format text   the report's pages exactly as the printer gets them (the
                  default)
  --format pdf    the PDF file that a ".pdf" printer setting writes (needs
                  --output); QUORVESTA_PAPER chooses a4 or letter
  --format csv    one header row, then one row per detail line in the
                  report's order, with the group's heading as a column where
                  the report is by group; no page headers and no totals;
                  figures as the report rounds them, dates as 2027-01-02
  -o, --output FILE  write FILE (put in place whole when done) instead of
                  standard output
  -h, --help      show this help

The files are read in one read transaction: beside a running program the
report shows one state of them, and the program's writes wait until it ends.
Exit status: 0 done, 2 a wrong command line or a data file refused, 3 a disk
failure, 4 the output could not be written.
)"},
      {"export", export_command,
       R"(Usage: quorvesta [--data DIR] export groups|items|transactions|history|closings [--output FILE]

Writes every record of the file as CSV (RFC 4180): a header row of the
record's field names, then one row a record in the file's key order, every
field; texts as UTF-8, numbers in the shortest form that reads back to the
same value, dates as 2027-01-02 (empty for no date).

Options:
  -o, --output FILE  write FILE (put in place whole when done) instead of
                     standard output
  -h, --help         show this help

The file is read in one read transaction, so the export is one state of it,
also beside a running program.
Exit status: 0 done, 2 a wrong command line or the data file refused, 3 a
disk failure, 4 the output could not be written.
)"},
      {"import", import_command,
       R"(Usage: quorvesta [--data DIR] import groups|items|transactions FILE [--dry-run]

Adds the rows of the CSV FILE ('-' for standard input) to the data file, all
of them or none. The header row names the columns, as the export writes them,
in any order; a column that names no field refuses the file, and so does a
missing one that the rows need (groups: DESC; items: NUM, DESC, GRP;
transactions: DAT, REF, ITMNO, ITMDSC).

Each row is checked as its form checks it: required fields, capitals where
the form types them, texts left-justified, no duplicate key (on file or in an
earlier row); an item's group must exist (the item takes its description and,
when UNIT is empty, its unit); a transaction's item must exist by ITMNO and
ITMDSC (it takes the item's unit when UNIT is empty); a transaction without an
entry number takes the next free one. Dates are 2027-01-02 or as the program
shows them (1/02/27). A UTF-8 byte order mark, quoted fields with commas,
quotes and line breaks, and CRLF line ends are read; a line break in a field,
which no field can hold, refuses the row.

Every refused row is said on standard error with its line, the field and why;
then nothing is written. Takes the data directory's lock: refused while the
program runs there.

Options:
  -n, --dry-run   check every row and write nothing
  -h, --help      show this help

Exit status: 0 imported (or, with --dry-run, every row passed), 1 rows
refused and nothing written, 2 a wrong command line, a file refused or the
data files in use, 3 a disk failure.
)"},
      {"snapshots", snapshots_command,
       R"(Usage: quorvesta [--data DIR] snapshots

Lists the snapshots of the data files kept in the data directory's
snapshots folder, oldest first: name, date and time taken, size in bytes.
Posting and the period reset take one before they start; restore takes one
before it puts another back.

Exit status: 0 done, 2 a wrong command line.
)"},
      {"restore", restore_command,
       R"(Usage: quorvesta [--data DIR] restore NAME

Puts the snapshot NAME (as 'quorvesta snapshots' lists it) back in place of
the data files. It first takes a snapshot of the files as they are, so that
restoring that one undoes the restore; then it replaces every record of every
file in one commit: stopped at any point, the files are all as they were or
all as in the snapshot, never a mix. A snapshot with a file missing, damaged
or not Quorvesta's is refused before anything changes. Takes the data
directory's lock: refused while the program runs there.

Exit status: 0 restored, 2 a wrong command line, the snapshot or a data file
refused or the data files in use, 3 a disk failure.
)"},
  };
  return all;
}

// The name must match whole and in small letters: "Export" or "exp" gives null, as does the empty
// string.
const Command* command_named(std::string_view name) {
  for (const Command& c : commands())
    if (c.name == name) return &c;
  return nullptr;
}

constexpr const char* kUsage = "usage: quorvesta [--data DIR] [--help | --version | COMMAND ...]\n";

}  // namespace

// External linkage comes from the extern declaration in the header; without that, a const at
// namespace scope would be private to this source.
const char* const kCommandsHelp = R"(Commands (each with its own --help), which need no terminal:
  report NAME [--group GROUP] [--format text|pdf|csv] [--output FILE]
  export groups|items|transactions|history|closings [--output FILE]
  import groups|items|transactions FILE [--dry-run]
  snapshots
  restore NAME
)";

// An unknown name gives an empty text and not null, so the result can be printed without a check.
const char* command_help(const std::string& name) {
  const Command* c = command_named(name);
  return c ? c->help : "";
}

// Hands `status` back unchanged, so that a command can say why it stops and return in one
// statement.
int say(const CommandEnv& env, const char* command, const std::string& message, int status) {
  std::fprintf(env.err, "quorvesta %s: %s\n", command, message.c_str());
  return status;
}

// As say, but with the status fixed to refused and a second line that points to the command's own
// help.
int usage(const CommandEnv& env, const char* command, const std::string& message) {
  std::fprintf(env.err, "quorvesta %s: %s\nTry 'quorvesta %s --help' for more.\n", command, message.c_str(), command);
  return exit_status::refused;
}

CommandLine read_command_line(int argc, char** argv, const char* data_setting, std::FILE* err) {
  CommandLine line;
  // An unset and an empty setting both leave the current directory; a --data read later replaces
  // the value.
  if (data_setting && *data_setting) line.data_dir = data_setting;
  // Returns a copy of the line marked wrong, so a caller ends the reading with `return
  // wrong(...)`; arguments after the faulty one are not looked at.
  auto wrong = [&](const std::string& message) {
    std::fprintf(err, "quorvesta: %s\n", message.c_str());
    std::fputs(kUsage, err);
    std::fputs("Try 'quorvesta --help' for more.\n", err);
    line.request = CommandLine::Request::wrong;
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      line.request = CommandLine::Request::help;
    } else if (arg == "--version") {
      // Help wins over the version in either order: here a version after --help changes nothing,
      // and a --help after --version overwrites it above.
      if (line.request != CommandLine::Request::help) line.request = CommandLine::Request::version;
    } else if (arg == "--data" || arg.starts_with("--data=")) {
      std::string dir;
      if (arg == "--data") {
        // Checked before the index moves on, as there is no argument to read behind the last.
        // Whatever follows is taken as the directory, even if it starts with a dash.
        if (i + 1 == argc) return wrong("--data needs a directory");
        dir = argv[++i];
      } else {
        // 7 is the length of "--data=", so "--data=/x" leaves "/x".
        dir = std::string(arg.substr(7));
      }
      // Catches both "--data=" and an empty argument after --data: an empty directory is refused
      // and does not fall back to the setting.
      if (dir.empty()) return wrong("--data needs a directory");
      line.data_dir = dir;
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" ends here too. An empty argument passes this test and is refused below as no
      // command.
      return wrong("unknown option '" + std::string(arg) + "'");
    } else if (command_named(arg)) {
      // "--help export" is refused with the hint "try 'quorvesta export --help'", because the
      // general help would not show what was asked for.
      if (line.request == CommandLine::Request::help || line.request == CommandLine::Request::version) {
        return wrong("'" + std::string(arg) + "' after " +
                     (line.request == CommandLine::Request::help ? "--help" : "--version") + "; try 'quorvesta " +
                     std::string(arg) + " --help'");
      }
      line.request = CommandLine::Request::command;
      line.command = std::string(arg);
      // All that follows belongs to the command, even --help or --data: in "export --help" the
      // request stays `command`, and a --data placed here no longer sets data_dir.
      for (int j = i + 1; j < argc; ++j) line.args.emplace_back(argv[j]);
      break;
    } else {
      return wrong("no command '" + std::string(arg) +
                   "' (report, export, import, snapshots, restore); without one, the program runs full screen");
    }
  }
  // Leaves before the directory is looked at, so help and version work even with a data directory
  // that does not exist.
  if (line.request == CommandLine::Request::help || line.request == CommandLine::Request::version) return line;
  struct stat st {};
  if (::stat(line.data_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // The test above fails both for a path that cannot be read and for one that is no directory;
    // the second stat tells them apart and sets errno afresh for the message.
    std::fprintf(err, "quorvesta: %s: %s\n", line.data_dir.c_str(),
                 ::stat(line.data_dir.c_str(), &st) != 0 ? std::strerror(errno) : "not a directory");
    // Set directly and not through `wrong`: the line itself was well formed, so the usage text
    // would not help.
    line.request = CommandLine::Request::wrong;
  }
  return line;
}

// Meant for a line whose request is `command`. For the others the command name is empty, which
// matches no row, and the result is refused. The clock, `err` and `paper` are lent to the command
// through pointers and must outlive the call.
int run_command(const CommandLine& line, Clock& clock, const char* paper, std::FILE* err) {
  const Command* c = command_named(line.command);
  if (!c) return exit_status::refused;
  CommandEnv env{.data_dir = line.data_dir, .clock = &clock, .err = err, .paper = paper};
  return c->run(line.args, env);
}
