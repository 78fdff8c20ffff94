#pragma once
/// The real printers: where the program sends its reports.
///
/// The setting QUORVESTA_PRINTER chooses one (see `make_printer`):
///  - `FilePrinter` appends each run to a file or a device: "QVPRINT.TXT" in
///    the current directory when nothing is set, so that a user with no
///    printer still gets every report, page after page as on paper;
///  - `CommandPrinter` hands each run to a command ("|lp"), which reads the
///    whole run on its standard input;
///  - `PdfPrinter` (platform/pdf_printer.h) makes each run a PDF file.
///
/// The first two write the report's code page 437 characters above 127 as
/// UTF-8 and every other byte (CR and LF included) unchanged. Neither prints
/// part of a retried block twice: a file takes a block whole or not at all,
/// and a pipe or device that took part of one goes on from there.
///
/// Neither waits for ever: a printer that takes nothing for `kPrinterStall`
/// (platform/fd_write.h) is a fault, and Retry waits as long again.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/printer.h"
#include "platform/fd_write.h"

/// Appends every run to one file or device, opened for the run.
///
/// Nothing here blocks for ever: the file is opened without waiting (a named
/// pipe that no program reads is a fault at once, not a wait for a reader;
/// a serial port does not wait for its carrier) and written without
/// blocking, waiting while the printer takes something at least every
/// `stall`.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path, std::chrono::milliseconds stall = kPrinterStall);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  /// Opens the file for appending (creating a missing file).
  bool begin(std::string* error) override;
  /// Appends the bytes. On a regular file a write that fails part way is
  /// taken back, so the file ends where it ended before the call. A pipe or
  /// device cannot give back what it took: the part taken is remembered, and
  /// when the next call is the same block again (Retry) only the rest is
  /// sent.
  bool write(std::string_view bytes, std::string* error) override;
  /// Flushes the run to the disk and closes the file.
  bool end(std::string* error) override;

  const std::string& path() const { return path_; }
  std::string destination() const override { return path_; }

 private:
  std::string path_;
  std::chrono::milliseconds stall_;
  int fd_ = -1;
  bool regular_ = false;
  std::string scratch_;  ///< the UTF-8 form of the block being written
  // The block a pipe or device took only the first `cut_taken_` bytes of
  // before it failed.
  std::string cut_block_;
  std::size_t cut_taken_ = 0;
};

/// Hands every run to a shell command on its standard input.
///
/// The run is spooled to an unnamed temporary file and the command is started
/// when the run ends, with the whole run as its input: a command that cannot
/// start or that fails (exits non-zero) can then be run again on the same
/// run, and a command that stops reading early never leaves the program
/// blocked on a pipe. What the command writes (a spooler's "request id is
/// ...") is kept off the screen and off the disk: it is read from a pipe,
/// its first line kept for the error text when the command fails, the rest
/// dropped, however much it writes.
///
/// The command runs in a process group of its own and is given no descriptor
/// of the program's but its input and output: not the terminal, not a data
/// file, not the lock on the data directory.
/// It is waited for while it reads its input or ends at least every `stall`;
/// one that does neither for that long is a fault, and goes on running while
/// the prompt is up (Retry waits for it again). Neither it nor anything it
/// started outlives the program, nor its run: the next run, the destructor
/// and a signal that ends the program (platform/command_groups.h) each end
/// its whole process group, also what its shell left running in the
/// background after it ended.
class CommandPrinter : public Printer {
 public:
  explicit CommandPrinter(std::string command, std::chrono::milliseconds stall = kPrinterStall);
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  /// Starts a new spool (an unfinished earlier run is dropped, and a command
  /// still running on it stopped).
  bool begin(std::string* error) override;
  bool write(std::string_view bytes, std::string* error) override;
  /// Runs the command on the spooled run and waits for it. After a failure
  /// the spool is kept, so calling end() again runs the command again; when
  /// the command was only slow, end() waits for that same command again.
  bool end(std::string* error) override;

  const std::string& command() const { return command_; }
  /// The command as the setting gives it: "|lp -d office".
  std::string destination() const override { return "|" + command_; }
  /// The command running on the run, 0 when none.
  pid_t running() const { return ended_ ? 0 : child_; }
  /// The process group of the last command, while anything of it may still
  /// run (until the next run or the printer's end); 0 when none.
  pid_t group() const { return child_; }

 private:
  bool start_command(std::string* error);
  bool wait_for_command(std::string* error);
  // What the command has written so far: the first part kept, the rest
  // dropped.
  void read_output();
  // SIGTERM to its group, a moment's grace, then SIGKILL; reaped.
  void stop_command();
  void reap_command();

  std::string command_;
  std::chrono::milliseconds stall_;
  int spool_ = -1;
  std::string scratch_;
  pid_t child_ = 0;     ///< the command's shell, leader of its own group
  bool ended_ = false;  ///< the shell has ended; its group may hold more
  int exit_code_ = 0;   ///< how it ended: its exit status, or -1 for a signal
  int exit_signal_ = 0;
  int output_ = -1;     ///< the pipe of what the command writes
  std::string said_;    ///< the first of it
};

/// The printer that the setting names (the value of QUORVESTA_PRINTER):
/// unset or empty, the file "QVPRINT.TXT" in the current directory; "|"
/// followed by a command, that command; a path ending in ".pdf", PDF files
/// of that name on the paper that `paper` (the value of QUORVESTA_PAPER)
/// names; anything else, the file or device of that path.
std::unique_ptr<Printer> make_printer(const char* setting, const char* paper);
