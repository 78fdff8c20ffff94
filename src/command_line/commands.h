#pragma once
/// The subcommands, each run on the data files of one directory with its own
/// arguments (those after its name), and what they share.

#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"

/// What a subcommand runs with: the data directory, the day the reports
/// date their pages with, where messages go, and the PDF paper setting.
struct CommandEnv {
  std::string data_dir = ".";
  Clock* clock = nullptr;
  std::FILE* err = stderr;
  const char* paper = nullptr;  ///< QUORVESTA_PAPER
};

using Args = std::vector<std::string>;

int report_command(const Args& args, const CommandEnv& env);
int export_command(const Args& args, const CommandEnv& env);
int import_command(const Args& args, const CommandEnv& env);
int snapshots_command(const Args& args, const CommandEnv& env);
int restore_command(const Args& args, const CommandEnv& env);

/// A subcommand's own help (for --help), by its name.
const char* command_help(const std::string& name);

/// Says `message` on `env.err` ("quorvesta NAME: message") and gives
/// `status`.
int say(const CommandEnv& env, const char* command, const std::string& message, int status);
/// A wrong command line: the message, then where the help is; status 2.
int usage(const CommandEnv& env, const char* command, const std::string& message);
