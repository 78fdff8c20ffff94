#pragma once
/// The commands the program has started and not yet seen end (a printer
/// command runs in a process group of its own), so that none outlives the
/// program however it ends. A normal end stops them where they were started
/// (`CommandPrinter`); a signal that ends the program signals their groups
/// from its handler on the way out (`PosixTerminal`).

#include <sys/types.h>

/// The process group `group` is running. There is room for a few: the
/// program runs one command at a time.
void note_command_group(pid_t group);
/// The group's leader has ended, or is about to be reaped.
void forget_command_group(pid_t group);
/// Sends SIGTERM, and SIGCONT so that a stopped command sees it, to every
/// group noted. Async-signal-safe: atomics and kill() only.
void end_command_groups();
