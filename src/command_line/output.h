#pragma once
/// Where a subcommand writes: standard output, or the file that --output
/// names. A file is written under a temporary name beside it and put in
/// place, synced, only when the output is whole, so that an export or a
/// report that fails part way leaves the file as it was (or no file). A
/// name that holds a database (a data file among them) or a folder is
/// refused: output never goes over the data.

#include <string>

class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// `path` empty: standard output. For a file, `extension` is given to the
  /// temporary name (a PDF printer wants its name to end in ".pdf"); with
  /// `open_fd` false no descriptor is opened, for a printer that opens the
  /// path itself.
  bool open(const std::string& path, std::string* error, const std::string& extension = "", bool open_fd = true);
  /// The descriptor to write to.
  int fd() const { return fd_; }
  /// The path to write to: the temporary file, or /dev/stdout.
  const std::string& path() const { return write_path_; }
  /// Puts the file in place. False with `error` set when it cannot be.
  bool commit(std::string* error);

 private:
  std::string target_;
  std::string write_path_;
  int fd_ = -1;
  bool owned_ = false;
};
