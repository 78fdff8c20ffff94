#pragma once
/// What every subcommand works in: the data files of one directory on their
/// engine, inside the program's context, with no terminal. The screen has a
/// display that shows nothing and a keyboard whose every key is Esc, so
/// that a prompt, should one come up, is answered with its way out (a
/// printer fault with Abort); a disk failure ends the subcommand with
/// status 3, and a file that another program holds for longer than the
/// wait is given up.

#include <cstddef>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/display.h"
#include "base/keyboard.h"
#include "base/keys.h"
#include "base/printer.h"
#include "context/context.h"
#include "data/keyed_file.h"
#include "platform/directory_lock.h"
#include "platform/spool_files.h"

/// The exit statuses of the subcommands.
namespace exit_status {
constexpr int ok = 0;
constexpr int rows_refused = 1;  ///< import: rows refused, nothing written
constexpr int refused = 2;       ///< a wrong command line, a file refused, the files in use
constexpr int disk_failure = 3;  ///< a disk failure, or a file found damaged
constexpr int output_failed = 4; ///< the output could not be written
}  // namespace exit_status

class NoKeyboard : public Keyboard {
 public:
  int read_key() override { return key::Esc; }
  int peek_key() override { return 0; }
};

class NoDisplay : public Display {
 public:
  void present(const ScreenBuffer&, const CursorState&, const Area&) override {}
  void beep() override {}
};

/// A printer that prints nothing: for the subcommands that print no report.
class NoPrinter : public Printer {
 public:
  bool begin(std::string*) override { return true; }
  bool write(std::string_view, std::string*) override { return true; }
  bool end(std::string*) override { return true; }
  std::string destination() const override { return ""; }
};

class Session {
 public:
  Session(const std::string& dir, Clock& clock, Printer& printer);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Opens the file; `create` makes a missing one empty. False, with
  /// `error` naming the file and why, when it is refused; a missing file
  /// not created is no error, and `missing` says so.
  bool open(KeyedFile& file, bool create, std::string* error, bool* missing = nullptr);
  /// Opens the five files the same way.
  bool open_all(bool create, std::string* error);
  /// What a command that writes does first: takes the data directory's
  /// lock into `lock` (refused while the program or another such command
  /// runs there), then opens the three files, making those that are
  /// missing. False with `error` saying why.
  bool open_to_write(DirectoryLock& lock, std::string* error);

  NoKeyboard keyboard;
  NoDisplay display;
  TempSpoolFiles spools;
  Engine engine;
  Context ctx;
};

/// A record buffer for any layout, zeroed, aligned as any record.
class RecordBuffer {
 public:
  explicit RecordBuffer(std::size_t size);
  void* data() { return bytes_.get(); }

 private:
  struct Deleter {
    void operator()(void* p) const;
  };
  std::unique_ptr<void, Deleter> bytes_;
};
