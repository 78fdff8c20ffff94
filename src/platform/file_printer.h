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
/// UTF-8 and every other byte (CR and LF included) unchanged. Both keep a
/// block either wholly written or not at all where the medium allows it, so
/// that retrying a failed block never prints part of it twice.

#include <memory>
#include <string>
#include <string_view>

#include "base/printer.h"

/// Appends every run to one file or device, opened for the run.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  /// Opens the file for appending (creating a missing file).
  bool begin(std::string* error) override;
  /// Appends the bytes. On a regular file a write that fails part way is
  /// taken back, so the file ends where it ended before the call.
  bool write(std::string_view bytes, std::string* error) override;
  /// Flushes the run to the disk and closes the file.
  bool end(std::string* error) override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string scratch_;  ///< the UTF-8 form of the block being written
};

/// Hands every run to a shell command on its standard input.
///
/// The run is spooled to an unnamed temporary file and the command is started
/// when the run ends, with the whole run as its input: a command that cannot
/// start or that fails (exits non-zero) can then be run again on the same
/// run, and a command that stops reading early never leaves the program
/// blocked on a pipe. What the command writes (a spooler's "request id is
/// ...") is kept off the screen; its first line goes into the error text when
/// it fails.
class CommandPrinter : public Printer {
 public:
  explicit CommandPrinter(std::string command);
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  /// Starts a new spool (an unfinished earlier run is dropped).
  bool begin(std::string* error) override;
  bool write(std::string_view bytes, std::string* error) override;
  /// Runs the command on the spooled run and waits for it. After a failure
  /// the spool is kept, so calling end() again runs the command again.
  bool end(std::string* error) override;

  const std::string& command() const { return command_; }

 private:
  std::string command_;
  int spool_ = -1;
  std::string scratch_;
};

/// The printer that the setting names (the value of QUORVESTA_PRINTER):
/// unset or empty, the file "QVPRINT.TXT" in the current directory; "|"
/// followed by a command, that command; a path ending in ".pdf", PDF files
/// of that name on the paper that `paper` (the value of QUORVESTA_PAPER)
/// names; anything else, the file or device of that path.
std::unique_ptr<Printer> make_printer(const char* setting, const char* paper);
