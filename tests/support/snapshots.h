#pragma once
/// The snapshots a folder holds: the names of its folders that are named as
/// snapshots are and hold a snapshot of the program's (anything else there,
/// such as one still being built or a folder of someone else's, is not
/// one), oldest first; and every name there that is a snapshot's, whatever
/// it names.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/snapshot.h"

/// The names in `folder` that are snapshots' names, oldest first, with what
/// each holds.
inline std::vector<std::pair<std::string, SnapshotContents>> named_as_snapshots(const std::string& folder) {
  std::vector<std::pair<SnapshotOrder, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    SnapshotOrder order;
    if (snapshot_order(name, &order)) found.emplace_back(order, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::pair<std::string, SnapshotContents>> named;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (auto& f : found) named.emplace_back(std::move(f.second), snapshot_contents(dir, f.second));
  if (dir >= 0) ::close(dir);
  return named;
}

inline std::vector<std::string> snapshots_in(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& [name, held] : named_as_snapshots(folder)) {
    if (held == SnapshotContents::marked || held == SnapshotContents::unmarked) names.push_back(std::move(name));
  }
  return names;
}
