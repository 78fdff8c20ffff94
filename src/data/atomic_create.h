#pragma once
/// Creating a data file so that it appears whole or not at all: the empty
/// file is built under a temporary name beside its final one, made durable,
/// and only then linked in under its own name, which fails rather than
/// replace a file that appeared meanwhile; the directory is then synced.

#include <string>

#include "data/records.h"

/// How a create went: code 0 when the file is in place; otherwise the error
/// code and its reason. `disk_failure` tells a failure of the disk, which
/// the engine's failure handler hears of, from a file that is in the way.
struct CreateOutcome {
  int code = 0;
  std::string why;
  bool disk_failure = false;
};

/// Creates the file at `path` (in `directory`) empty, with its table and
/// key indexes, through the SQLite VFS `vfs` (the default when empty).
/// Nothing of it is left behind when it fails.
CreateOutcome create_file(const std::string& path, const std::string& directory, const std::string& vfs,
                          const Layout& layout);
