#pragma once
/// What a signal does to the terminal while the program holds it.
///
/// The handlers may run at any moment, so everything they need is prepared
/// before any mode is changed, as plain data: the terminal's descriptors,
/// the termios to give back and to take again, the write end of the resize
/// pipe, and two texts kept in pairs of slots (a new text goes into the slot
/// not in use, then the slot flips, so a handler always finds a whole one):
/// the bytes that give the terminal back and those that take it again.
///
/// - Every signal whose default ends the program (SIGTERM, SIGHUP, SIGINT,
///   SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, the real-time signals and the rest)
///   gives the terminal back, ends the printer command still running
///   (platform/command_groups.h), names itself in one line on stderr, and is
///   raised again with its default action, so the exit status tells. A
///   signal ignored at start (under nohup), or taken by a sanitizer or a
///   profiler, stays as it was.
/// - A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) does the same, then
///   happens again under the handler that was there before.
/// - SIGPIPE and SIGXFSZ are ignored: the write that meets one fails.
/// - A stop (SIGTSTP, and SIGTTIN or SIGTTOU in the background) gives the
///   terminal back first (SIGTSTP only: in the background the terminal is
///   another program's), and once continued in the foreground takes it
///   again and wakes the wait for a key through the resize pipe, which
///   draws the whole screen anew. So does SIGCONT after a SIGSTOP.
/// - SIGWINCH wakes the wait for a key through the resize pipe.

#include <termios.h>

#include <cstddef>
#include <string_view>

/// The longest texts that give the terminal back and take it again.
inline constexpr std::size_t kLeaveMax = 96;
inline constexpr std::size_t kEnterMax = 64;

/// What the handlers need, set before they are installed.
void signals_prepare(int in_fd, int out_fd, const termios& saved, const termios& raw, int wake_fd);
/// The bytes that give the terminal back, and those that take it again
/// after a stop, as they stand now (at most kLeaveMax and kEnterMax).
void signals_set_leave(std::string_view bytes);
void signals_set_enter(std::string_view bytes);
/// From here on a signal gives the terminal back: the handlers installed.
void signals_take();
/// The terminal was never changed after all: nothing is to be given back.
void signals_forget_terminal();
/// Gives the terminal back and puts every handler back as it was.
void signals_release();
