#pragma once
/// The command line: `quorvesta [--data DIR] [--help | --version]` for the
/// full-screen program, or `quorvesta [--data DIR] COMMAND ...` for one of
/// the subcommands (report, export, import, snapshots, restore), which need
/// no terminal. DIR, or else the setting QUORVESTA_DATA, or else the
/// current directory, holds the data files.

#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"

struct CommandLine {
  enum class Request { run, help, version, wrong, command };
  Request request = Request::run;
  std::string data_dir = ".";
  /// For `command`: its name and its own arguments.
  std::string command;
  std::vector<std::string> args;
};

/// Reads the command line; `wrong` with the message already written to
/// `err`. `data_setting` is the value of QUORVESTA_DATA (null when unset).
CommandLine read_command_line(int argc, char** argv, const char* data_setting, std::FILE* err);

/// Runs the subcommand the line names; its exit status. `paper` is the
/// value of QUORVESTA_PAPER.
int run_command(const CommandLine& line, Clock& clock, const char* paper, std::FILE* err);

/// The subcommands' lines for the program's own --help.
extern const char* const kCommandsHelp;
