#pragma once
/// The real spool files: unnamed files in the temporary directory.
///
/// A spool file is made with O_TMPFILE where the file system has it, so it
/// never has a name at all; elsewhere it is made under a unique name and
/// that name is removed at once. Either way nothing is left in the
/// directory however the program ends, SIGKILL included once the file is
/// made. The file's blocks go back to the disk when it is closed.

#include <string>

#include "base/spool_file.h"

class TempSpoolFiles : public SpoolFiles {
 public:
  /// Files in `directory`: the value of TMPDIR, or "/tmp" when that is null
  /// or empty (getenv's result can be passed straight in).
  explicit TempSpoolFiles(const char* directory);
  std::unique_ptr<SpoolFile> make(std::string* error) override;
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};
